#include "host/web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/devices/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/pic.h"

namespace tidemark::platform::host {
namespace {

constexpr std::uint8_t kGraphicsMode = 0x13;
constexpr std::uint8_t kScanF11 = 0x57;
// The user's keys and the page's drawing are looked at this often from service points.
constexpr Clocks kPollInterval = kPitHz / 1000;
// The sound side runs at most this often from service points between presents.
constexpr Clocks kSoundInterval = kPitHz / 100;
// The longest single wait for a key; key events end it at once.
constexpr double kMaxWaitMs = 1000;
// A start-up step that runs this long without a present gets its text painted.
constexpr double kPaintEveryMs = 50;
constexpr double kClocksPerMs = kPitHz / 1000.0;

// What the page provides: tidemark-page.js sets Module.tidemarkPage.
EM_JS(void, tidemark_page_draw, (const std::uint8_t* rgba, int width, int height), {
  Module['tidemarkPage'].draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
// Resolves at the next animation frame, after drawing there.
EM_ASYNC_JS(void, tidemark_page_draw_at_frame, (const std::uint8_t* rgba, int width, int height), {
  await Module['tidemarkPage'].nextFrame();
  Module['tidemarkPage'].draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_ASYNC_JS(void, tidemark_page_wait_frame, (), { await Module['tidemarkPage'].nextFrame(); });
// Resolves at a key event or after `ms`.
EM_ASYNC_JS(void, tidemark_page_wait_event, (double ms), {
  await Module['tidemarkPage'].waitEvent(ms);
});
EM_JS(void, tidemark_page_wake, (), { Module['tidemarkPage'].wake(); });
// The program has ended (its exit path, or a host failure).
EM_JS(void, tidemark_page_ended, (), { Module['tidemarkPage'].ended(); });
EM_JS(void, tidemark_page_toggle_fullscreen, (), { Module['tidemarkPage'].toggleFullscreen(); });
EM_JS(void, tidemark_page_audio_pause, (int paused), {
  Module['tidemarkPage'].pauseAudio(!!paused);
});

EM_BOOL KeyCallback(int type, const EmscriptenKeyboardEvent* e, void* self) {
  // Browser shortcuts (Ctrl or Cmd with a key) stay the browser's, but the PC sees the keys.
  static_cast<WebHost*>(self)->OnKey(e->code, type == EMSCRIPTEN_EVENT_KEYDOWN, e->altKey,
                                     e->repeat);
  return !(e->ctrlKey || e->metaKey);
}

EM_BOOL VisibilityCallback(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
  static_cast<WebHost*>(self)->OnVisibility(e->hidden);
  return EM_FALSE;
}

int KeyId(const PcKey& key) {
  return key.scanCode | (key.extended ? 0x100 : 0);
}

}  // namespace

WebHost::WebHost(std::ostream& console) : console_(console) {
  if (!InPage()) {
    throw std::runtime_error("no page to draw in (under node, run with --headless)");
  }
  epoch_ms_ = emscripten_get_now();
  last_paint_ms_ = epoch_ms_;
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, this, true, &KeyCallback);
  emscripten_set_keyup_callback(window, this, true, &KeyCallback);
  emscripten_set_visibilitychange_callback(this, true, &VisibilityCallback);
}

WebHost::~WebHost() {
  for (const auto& s : sources_) s->Flush();
  tidemark_page_ended();
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, nullptr, true, nullptr);
  emscripten_set_keyup_callback(window, nullptr, true, nullptr);
  emscripten_set_visibilitychange_callback(nullptr, true, nullptr);
}

void WebHost::Attach(Machine& machine, Vga& vga, KeyboardController& keyboard) {
  machine_ = &machine;
  vga_ = &vga;
  keyboard_ = &keyboard;
}

void WebHost::RequireAttached() const {
  if (!machine_) throw std::logic_error("web host used before Attach");
}

void WebHost::SetKeys(std::vector<KeyStroke> keys) {
  script_.assign(keys.begin(), keys.end());
}

void WebHost::PressEscape() {
  keys_.Add(kEscapeStroke, Now());
  if (keyboard_) keys_.Deliver(Now(), *keyboard_);
}

void WebHost::Snapshot(RgbImage& out) {
  RequireAttached();
  vga_->Render(out, Now());
}

double WebHost::WallMs() const {
  return emscripten_get_now();
}

Clocks WebHost::Now() {
  if (polling_) return poll_time_;
  const double held = held_ms_ + (hidden_since_ >= 0 ? WallMs() - hidden_since_ : 0);
  const double ms = WallMs() - epoch_ms_ - held;
  const auto t = static_cast<Clocks>(std::floor(ms * kClocksPerMs));
  // The clocks the browser gives may be coarsened; machine time never runs back.
  last_now_ = std::max(last_now_, t);
  return last_now_;
}

void WebHost::OnStatusPoll() {
  if (CurrentIrqContext() == IrqContext::kSound) return;
  if (!polling_) {
    poll_time_ = Now();
    polling_ = true;
  }
  poll_time_ += kStatusPollStep;
  last_now_ = poll_time_;
  services_since_poll_ = 0;
}

// The clock goes on from the busy-wait's time at the wall clock's pace.
void WebHost::EndStatusPolling() {
  if (!polling_) return;
  polling_ = false;
  held_ms_ = WallMs() - epoch_ms_ - static_cast<double>(poll_time_) / kClocksPerMs -
             (hidden_since_ >= 0 ? WallMs() - hidden_since_ : 0);
}

SoundOutput* WebHost::AddSoundSource() {
  sources_.push_back(std::make_unique<PageSound>(static_cast<int>(sources_.size())));
  return sources_.back().get();
}

void WebHost::OnKey(const char* code, bool pressed, bool alt, bool repeat) {
  const std::optional<PcKey> key = PcKeyForCode(code);
  if (!key) return;
  const int id = KeyId(*key);
  if (id == swallowed_code_) {
    if (!pressed) swallowed_code_ = -1;
    return;
  }
  const bool alt_enter = key->scanCode == kScanEnter && alt;
  if (pressed && ((key->scanCode == kScanF11 && !key->extended) || alt_enter)) {
    if (!repeat) tidemark_page_toggle_fullscreen();
    swallowed_code_ = id;
    return;
  }
  user_keys_.push_back({*key, pressed});
  tidemark_page_wake();
}

void WebHost::OnVisibility(bool hidden) {
  if (hidden && hidden_since_ < 0) {
    hidden_since_ = WallMs();
    tidemark_page_audio_pause(1);
  } else if (!hidden && hidden_since_ >= 0) {
    held_ms_ += WallMs() - hidden_since_;
    hidden_since_ = -1;
    tidemark_page_audio_pause(0);
  }
}

int WebHost::DeliverUserKeys() {
  if (!keyboard_) return 0;
  int n = 0;
  for (; !user_keys_.empty(); user_keys_.pop_front(), ++n) {
    const UserKey& k = user_keys_.front();
    keyboard_->KeyEvent(k.key.scanCode, k.key.extended, k.pressed);
  }
  return n;
}

// The sound side runs only while the program has interrupts enabled (a handler of its
// own, or a critical section, is never entered by the cards' interrupts).
void WebHost::RunSound(Clocks now) {
  if (!machine_ || !machine_->InterruptsEnabled()) return;
  last_sound_ = now;
  machine_->RunSoundUntil(now + kSoundLead);
  FlushSound();
}

void WebHost::FlushSound() {
  for (const auto& s : sources_) {
    sound_started_ |= s->played();
    s->Flush();
  }
}

void WebHost::Draw(Clocks now) {
  vga_->Render(frame_, now);
  const std::size_t pixels = static_cast<std::size_t>(frame_.width) * frame_.height;
  rgba_.resize(pixels * 4);
  const std::uint8_t* in = frame_.rgb.data();
  std::uint8_t* out = rgba_.data();
  for (std::size_t i = 0; i < pixels; ++i, in += 3, out += 4) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = 0xFF;
  }
}

void WebHost::OnPresent() {
  RequireAttached();
  EndStatusPolling();
  Draw(Now());
  tidemark_page_draw_at_frame(rgba_.data(), frame_.width, frame_.height);
  last_paint_ms_ = WallMs();
  unpainted_ = false;
  const Clocks now = Now();
  shown_frame_ = Vga::FrameAt(now);
  shown_text_.clear();  // a presented frame, whatever the text memory says
  DeliverUserKeys();
  if (keyboard_) keys_.Deliver(now, *keyboard_);
  RunSound(now);
}

// At most once a display frame; returns whether the text screen changed and waits for
// the next frame to be shown.
bool WebHost::RedrawTextIfDue(Clocks now) {
  if (!vga_ || vga_->mode() == kGraphicsMode) return false;
  vga_->TextState(text_state_, now);
  if (text_state_ == shown_text_) return false;
  if (Vga::FrameAt(now) == shown_frame_) return true;
  shown_frame_ = Vga::FrameAt(now);
  std::swap(shown_text_, text_state_);
  Draw(now);
  tidemark_page_draw(rgba_.data(), frame_.width, frame_.height);
  unpainted_ = true;
  return false;
}

void WebHost::Poll() {
  // A status poll follows the service point of its own port access; a second service
  // point without one is the program doing something else.
  if (polling_ && ++services_since_poll_ >= 2) EndStatusPolling();
  const Clocks now = Now();
  if (now - last_poll_ < kPollInterval) return;
  last_poll_ = now;
  // The host's own work here (a redraw, the sound side) takes no machine time: the
  // program between two of its port accesses sees none of it.
  const double entered = WallMs();
  DeliverUserKeys();
  if (keyboard_) keys_.Deliver(now, *keyboard_);
  RedrawTextIfDue(now);
  if (now - last_sound_ >= kSoundInterval) RunSound(now);
  // A long start-up step: let the browser paint the text screen.
  if (unpainted_ && !sound_started_ && entered - last_paint_ms_ >= kPaintEveryMs && machine_ &&
      machine_->InterruptsEnabled() && hidden_since_ < 0) {
    tidemark_page_wait_frame();
    last_paint_ms_ = WallMs();
    unpainted_ = false;
  }
  held_ms_ += WallMs() - entered;
}

void WebHost::WaitForKey() {
  RequireAttached();
  EndStatusPolling();
  if (keys_.empty() && !script_.empty()) {
    keys_.Add(script_.front(), Now());
    script_.pop_front();
  }
  for (;;) {
    const Clocks now = Now();
    const int typed = DeliverUserKeys();
    if (keys_.Deliver(now, *keyboard_) + typed > 0) return;
    const bool waiting = RedrawTextIfDue(now);
    RunSound(now);
    // Blocked here, the text picture changes only with its blink and cursor phases (and
    // once more if what the program just wrote waits for the next frame); a playing card
    // needs the sound side run on.
    Clocks until = waiting ? Vga::FrameStart(Vga::FrameAt(now) + 1) : Vga::NextTextPhaseChange(now);
    if (!keys_.empty()) until = std::min(until, keys_.NextAt());
    if (sound_started_) until = std::min(until, now + kSoundInterval);
    const double ms = std::clamp(static_cast<double>(until - now) * 1000.0 / kPitHz, 1.0, kMaxWaitMs);
    tidemark_page_wait_event(ms);
    last_paint_ms_ = WallMs();
    unpainted_ = false;
  }
}

}  // namespace tidemark::platform::host
