#include "host/sdl/sdl_host.h"

#include "host/sdl/sdl_library.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/sdl/sdl_audio.h"
#include "host/png_file.h"
#include "host/sdl/sdl_keymap.h"
#include "host/sdl/x_errors.h"
#include "platform/devices/keyboard.h"
#include "platform/machine/machine.h"

namespace tidemark::platform::host {
namespace {

constexpr std::uint8_t kGraphicsMode = 0x13;
// Window events are read at most this often from the program's service points.
constexpr Clocks kPumpInterval = kPitHz / 1000;
// The longest single sleep while waiting for a key; only a bound for the arithmetic, as
// window events end the sleep at once.
constexpr int kMaxWaitMs = 1000;

bool IsInvisibleDriver(const std::string& driver) {
  return driver == "offscreen" || driver == "dummy";
}

Clocks ClocksBetween(std::chrono::steady_clock::time_point epoch,
                     std::chrono::steady_clock::time_point now) {
  const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - epoch).count();
  constexpr std::int64_t kNsPerSecond = 1'000'000'000;
  // Split so the product cannot overflow however long the run.
  return ns / kNsPerSecond * kPitHz + ns % kNsPerSecond * kPitHz / kNsPerSecond;
}

}  // namespace

// SDL's X11 driver now and then fails to come up on a loaded machine although the X
// server accepts connections (seen with many virtual displays starting side by side); a
// few short retries ride that out. With no display at all they cost a quarter of a second
// before the error.
void SdlHost::InitVideo() {
  try {
    Sdl();
  } catch (const SdlUnavailable& e) {
    throw WindowUnavailable(std::string("no window: ") + e.what() +
                            "; use --headless to run without one");
  }
  // The runner handles SIGINT, SIGTERM and SIGHUP itself (RequestClose).
  Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  constexpr int kTries = 5;
  for (int attempt = 1;; ++attempt) {
    std::string problem;
    if (Sdl().Init(SDL_INIT_VIDEO) != 0) {
      problem = std::string("no display for the window: ") + Sdl().GetError();
    } else {
      // With no display SDL falls back to a driver that draws into memory; a window nobody
      // can see is no window, unless that driver was asked for by name.
      const std::string driver = Sdl().GetCurrentVideoDriver();
      const char* requested = Sdl().getenv("SDL_VIDEODRIVER");
      if (!IsInvisibleDriver(driver) || (requested && driver == requested)) {
        if (driver == "x11") TakeXErrors();
        return;
      }
      Sdl().Quit();
      problem = "no display for the window (SDL found only its " + driver + " driver)";
    }
    if (attempt == kTries) throw WindowUnavailable(problem + "; use --headless to run without one");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

SdlHost::SdlHost(const WindowOptions& options, std::ostream& console)
    : console_(console),
      event_wait_(nullptr),  // SDL's, once it is open
      epoch_(std::chrono::steady_clock::now()),
      main_thread_(std::this_thread::get_id()),
      vsync_(options.vsync) {
  if (options.scale < 1) throw std::invalid_argument("--scale must be at least 1");
  InitVideo();
  event_wait_ = Sdl().WaitEventTimeout;
  try {
    display_ = std::make_unique<SdlDisplay>(options);
  } catch (...) {
    Sdl().Quit();
    throw;
  }
  if (Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "tidemark: no audio (%s); running silent\n", Sdl().GetError());
  }
}

SdlHost::~SdlHost() {
  Detach();
  if (XWindowGone()) {
    // Taking down a window that is gone draws errors that SDL's shutdown, which puts
    // Xlib's own handler back, would answer by ending the process; the process ends next
    // anyway, so the video side is left as it is.
    static_cast<void>(display_.release());
    Sdl().QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  display_.reset();
  Sdl().Quit();
}

void SdlHost::Attach(Machine& machine, Vga& vga, KeyboardController& keyboard) {
  machine_ = &machine;
  vga_ = &vga;
  keyboard_ = &keyboard;
  if (!virtual_) {
    Resync();  // from the time the machine starts
    OpenAudio();
  }
}

void SdlHost::OpenAudio() {
  if (Sdl().WasInit(SDL_INIT_AUDIO)) {
    audio_ = std::make_unique<SdlAudio>(*machine_, cards_, Now());
    if (!audio_->open()) {
      std::fprintf(stderr, "tidemark: no audio device (%s); running silent\n", Sdl().GetError());
      audio_.reset();
    }
  }
}

void SdlHost::GoLive() {
  if (!virtual_) return;
  RequireAttached();
  live_from_ = virtual_now_;
  epoch_ = steady_now_();
  last_now_ = live_from_;
  held_back_.store(0, std::memory_order_relaxed);
  virtual_ = false;
  OpenAudio();
  ShowFrame(Now());
}

void SdlHost::Detach() {
  audio_.reset();
  if (cards_.underruns() > 0 && !underruns_told_) {
    underruns_told_ = true;
    std::fprintf(stderr, "tidemark: the audio device ran short %llu times (silence played)\n",
                 static_cast<unsigned long long>(cards_.underruns()));
  }
  cards_.StopRecording();
}

void SdlHost::FinishRecording() {
  Detach();
  cards_.CheckSinks();
}

bool SdlHost::has_audio_device() const {
  return audio_ != nullptr;
}

void SdlHost::SetKeys(std::vector<KeyStroke> keys) {
  script_.assign(keys.begin(), keys.end());
}

void SdlHost::PressEscape() {
  keys_.Add(kEscapeStroke, Now());
  if (keyboard_) keys_.Deliver(Now(), *keyboard_);
}

void SdlHost::RequireAttached() const {
  if (!machine_) throw std::logic_error("window host used before Attach");
}

void SdlHost::Snapshot(RgbImage& out) {
  RequireAttached();
  vga_->Render(out, Now());
}

void SdlHost::SetRealClock(SteadyNow now, EventWait wait) {
  steady_now_ = now;
  event_wait_ = wait ? wait : Sdl().WaitEventTimeout;
  epoch_ = steady_now_();
  last_now_ = live_from_;
  held_back_.store(0, std::memory_order_relaxed);
}

Clocks SdlHost::RealNow() const {
  return live_from_ + ClocksBetween(epoch_, steady_now_());
}

Clocks SdlHost::Now() {
  if (virtual_) return virtual_now_;
  if (std::this_thread::get_id() != main_thread_) {
    return RealNow() - held_back_.load(std::memory_order_relaxed);
  }
  return last_now_;
}

Clocks SdlHost::Advance() {
  Clocks held = held_back_.load(std::memory_order_relaxed);
  Clocks now = std::max(RealNow() - held, last_now_);
  const Clocks moved = now - last_now_;
  if (moved > kMaxClockStep) {
    held += moved - kMaxClockStep;
    now = last_now_ + kMaxClockStep;
  } else if (held > 0) {
    const Clocks made_up = std::min({held, kMakeUpStep, kMaxClockStep - moved});
    held -= made_up;
    now += made_up;
  }
  held_back_.store(held, std::memory_order_relaxed);
  last_now_ = now;
  return now;
}

Clocks SdlHost::Resync() {
  if (virtual_) return virtual_now_;
  last_now_ = std::max(last_now_, RealNow());
  held_back_.store(0, std::memory_order_relaxed);
  return last_now_;
}

void SdlHost::OnStatusPoll() {
  // As the headless host's clock moves (a retrace is seen on a few polls in a row).
  if (virtual_) virtual_now_ += 16;
}

void SdlHost::RecordVideo(VideoRecorder& recorder) {
  video_ = &recorder;
  recorder.StartAt(Now());
  recorder.LetSoundTrail();
  cards_.SetTap([&recorder](std::span<const std::int16_t> samples) { recorder.AddAudio(samples); });
}

void SdlHost::FinishVideo() {
  if (!video_) return;
  // The device's thread feeds the recording; it stops first.
  audio_.reset();
  cards_.SetTap({});
  VideoRecorder* video = video_;
  video_ = nullptr;
  const Clocks now = Now();
  vga_->Render(frame_, now);
  video->Show(frame_, now);
  video->Finish(now);
}

void SdlHost::ShowFrame(Clocks now) {
  vga_->Render(frame_, now);
  // A window destroyed from outside takes no more drawing: each try is X errors.
  if (!XWindowGone()) display_->Show(frame_);
  if (video_) video_->Show(frame_, now);
  shown_frame_ = Vga::FrameAt(now);
  shown_text_.clear();  // a presented frame, whatever the text memory says
}

void SdlHost::OnPresent() {
  RequireAttached();
  if (virtual_) {
    // Each presented frame takes one refresh, and only a recording sees it.
    if (video_) {
      vga_->Render(frame_, virtual_now_);
      video_->Show(frame_, virtual_now_);
    }
    virtual_now_ = Vga::FrameStart(Vga::FrameAt(virtual_now_) + 1);
    RunSoundWithoutDevice(virtual_now_);
    if (keyboard_) keys_.Deliver(virtual_now_, *keyboard_);
    return;
  }
  Clocks now = Resync();
  if (!vsync_ && Vga::FrameAt(now) <= shown_frame_) {
    // Without vsync a present waits for the next display refresh, as the display would
    // make it: at most one a refresh, sleeping in between, not a core spent on frames
    // nobody sees.
    const Clocks next = Vga::FrameStart(shown_frame_ + 1);
    std::this_thread::sleep_for(std::chrono::nanoseconds((next - now) * 1'000'000'000 / kPitHz + 1));
    now = std::max(Resync(), next);
  }
  ShowFrame(now);
  RunSoundWithoutDevice(now);
  cards_.CheckSinks();
}

void SdlHost::RunSoundWithoutDevice(Clocks now) {
  if (audio_ || !machine_) return;
  machine_->RunSoundUntil(now);
  cards_.CatchUp(0, now);  // no device: only a WAV file listens
}

bool SdlHost::RedrawTextIfDue(Clocks now) {
  if (!vga_ || vga_->mode() == kGraphicsMode) return false;
  vga_->TextState(text_state_, now);
  if (text_state_ == shown_text_) return false;
  // At most one picture a display refresh: a change within the frame shown waits for the
  // next.
  if (Vga::FrameAt(now) == shown_frame_) return true;
  shown_frame_ = Vga::FrameAt(now);
  std::swap(shown_text_, text_state_);
  vga_->Render(frame_, now);
  if (!XWindowGone()) display_->Show(frame_);
  if (video_) video_->Show(frame_, now);
  return false;
}

void SdlHost::RequestClose() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  try {
    Sdl().PushEvent(&event);
  } catch (const SdlUnavailable&) {
    // No SDL, so no window yet to close: the run is ending at its start anyway.
  }
}

void SdlHost::Close() {
  if (close_requested_) return;
  close_requested_ = true;
  // Held down: a closed window sends no release.
  if (keyboard_) keyboard_->KeyEvent(kScanEscape, false, true);
  if (on_close_) on_close_();
}

void SdlHost::Poll() {
  if (virtual_) {
    if (keyboard_ && !keys_.empty()) keys_.Deliver(virtual_now_, *keyboard_);
    return;
  }
  const Clocks now = Advance();
  if (now - last_pump_ < kPumpInterval) return;
  last_pump_ = now;
  PumpEvents();
  if (XWindowGone()) Close();
  if (keyboard_) keys_.Deliver(now, *keyboard_);
  RedrawTextIfDue(now);
  RunSoundWithoutDevice(now);
}

bool SdlHost::PumpEvents() {
  bool key = false;
  SDL_Event event;
  while (Sdl().PollEvent(&event)) key |= HandleEvent(event);
  if (pause_requested_) HoldWhilePaused();
  return key;
}

void SdlHost::HoldWhilePaused() {
  pause_requested_ = false;
  const auto held = steady_now_();
  if (audio_) audio_->Pause(true);
  SDL_Event event;
  while (!pause_requested_ && !close_requested_) {
    if (Sdl().WaitEvent(&event)) HandleEvent(event);
  }
  pause_requested_ = false;
  // The clock carries on from where it stopped.
  epoch_ += steady_now_() - held;
  if (audio_) audio_->Pause(false);
}

void SdlHost::SaveScreenshot() {
  for (int n = 0; n < 10'000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "tidemark-%04d.png", n);
    std::error_code ec;
    if (std::filesystem::exists(name, ec) || ec) continue;
    try {
      WritePng(frame_, name);
      std::cout << "tidemark: saved " << name << std::endl;
    } catch (const std::runtime_error& e) {
      std::fprintf(stderr, "tidemark: F12: %s\n", e.what());
    }
    return;
  }
  std::fprintf(stderr, "tidemark: F12: tidemark-0000.png to tidemark-9999.png all exist\n");
}

void SdlHost::WaitForKey() {
  RequireAttached();
  if (virtual_) {
    // As headless: the next scripted key one key gap on, then Enter.
    if (keys_.empty()) {
      KeyStroke next = kEnterStroke;
      if (!script_.empty()) {
        next = script_.front();
        script_.pop_front();
      }
      keys_.Add(next, virtual_now_ + keys_.gap());
    }
    virtual_now_ = std::max(virtual_now_, keys_.NextAt());
    RunSoundWithoutDevice(virtual_now_);
    keys_.Deliver(virtual_now_, *keyboard_);
    return;
  }
  // Escape has gone in already; a closed window types nothing more.
  if (close_requested_) throw ShutdownRequested{};
  // The program is blocked here: the clock catches up with the real one at each look.
  if (keys_.empty() && !script_.empty()) {
    keys_.Add(script_.front(), Resync());
    script_.pop_front();
  }
  for (;;) {
    const Clocks now = Resync();
    if (keys_.Deliver(now, *keyboard_) > 0) return;
    const bool waiting = RedrawTextIfDue(now);
    RunSoundWithoutDevice(now);
    // The program is blocked here, so the text picture changes only with its blink and
    // cursor phases (and once more if what it just wrote waits for the next frame);
    // without an audio device the sound side also needs the main thread.
    Clocks until = audio_ && !waiting ? Vga::NextTextPhaseChange(now)
                                      : Vga::FrameStart(Vga::FrameAt(now) + 1);
    if (!keys_.empty()) until = std::min(until, keys_.NextAt());
    const int ms =
        static_cast<int>(std::clamp<Clocks>((until - now) * 1000 / kPitHz + 1, 1, kMaxWaitMs));
    SDL_Event event;
    const bool got = event_wait_(&event, ms) != 0;
    if (XWindowGone()) {
      Close();
      throw ShutdownRequested{};
    }
    if (!got) continue;
    // Every pending event is handled, whether or not the first one was a key.
    const bool key = HandleEvent(event);
    if (PumpEvents() || key) return;
  }
}

bool SdlHost::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      Close();
      return keyboard_ != nullptr;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        if (!XWindowGone()) display_->Redraw();
      }
      return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return HandleKey(event);
    default:
      return false;
  }
}

bool SdlHost::HandleKey(const SDL_Event& event) {
  const SDL_Scancode scancode = event.key.keysym.scancode;
  const bool pressed = event.type == SDL_KEYDOWN;
  if (scancode == swallowed_scancode_) {
    if (!pressed) swallowed_scancode_ = -1;
    return false;
  }
  const bool alt_enter = scancode == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT);
  if (pressed && (scancode == SDL_SCANCODE_F11 || alt_enter)) {
    if (event.key.repeat == 0) display_->ToggleFullscreen();
    swallowed_scancode_ = scancode;
    return false;
  }
  if (scancode == SDL_SCANCODE_F12 || scancode == SDL_SCANCODE_PAUSE) {
    if (pressed && event.key.repeat == 0) {
      if (scancode == SDL_SCANCODE_F12) {
        if (vga_) SaveScreenshot();
      } else {
        pause_requested_ = true;
      }
    }
    return false;
  }
  const std::optional<PcKey> key = PcKeyFor(scancode);
  if (!key || !keyboard_) return false;
  keyboard_->KeyEvent(key->scanCode, key->extended, pressed);
  return true;
}

}  // namespace tidemark::platform::host
