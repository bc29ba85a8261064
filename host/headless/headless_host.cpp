#include "host/headless/headless_host.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "platform/devices/keyboard.h"
#include "platform/machine/machine.h"

namespace tidemark::platform::host {

void HeadlessHost::Attach(Machine& machine, Vga& vga, KeyboardController& keyboard) {
  machine_ = &machine;
  vga_ = &vga;
  keyboard_ = &keyboard;
}

Machine& HeadlessHost::machine() const {
  if (!machine_) throw std::logic_error("headless host used before Attach");
  return *machine_;
}

void HeadlessHost::SetKeys(std::vector<KeyStroke> keys) {
  script_.assign(keys.begin(), keys.end());
}

void HeadlessHost::PressEscape() {
  machine();
  keys_.Add(kEscapeStroke, now_);
  keys_.Deliver(now_, *keyboard_);
}

void HeadlessHost::Snapshot(RgbImage& out) const {
  machine();
  vga_->Render(out, now_);
}

#ifndef __EMSCRIPTEN__
void HeadlessHost::RecordWav(const std::string& path, WavRate rate) {
  audio_.RecordTo(path, rate);
  // Nothing here pulls in real time: the conversion can run beside the machine (until a
  // video recording's tap wants the sound on this thread).
  if (rate == WavRate::kConverted) audio_.StartWorker();
  if (!recording_) recordStart_ = now_;
  recording_ = true;
}

void HeadlessHost::RecordVideo(VideoRecorder& recorder) {
  if (!recording_) recordStart_ = now_;
  recording_ = true;
  video_ = &recorder;
  recorder.StartAt(Now());
  // The tap first: it takes the conversion back to this thread, so what was pulled is
  // known. Started after the sound, what is still to be pulled from before the
  // recording's first refresh is not part of it.
  audio_.SetTap([&recorder](std::span<const std::int16_t> samples) { recorder.AddAudio(samples); });
  const Clocks first = Vga::FrameStart(Vga::FrameAt(now_));
  recorder.SkipSound((first - recordStart_) * CardAudio::kRate / kPitHz - audio_.caught_up());
  recorded_ = now_ - 1;
}

void HeadlessHost::FinishVideo() {
  if (!video_) return;
  // The sound to the end of the run first, so the video's sound is as long as its
  // picture; a WAV file's failure is told once the video is closed.
  std::exception_ptr wav_failure;
  try {
    FinishRecording();
  } catch (const std::runtime_error&) {
    wav_failure = std::current_exception();
  }
  RecordTextUntil(now_);
  audio_.SetTap({});
  Snapshot(picture_);
  VideoRecorder* video = video_;
  video_ = nullptr;
  video->Show(picture_, now_);
  video->Finish(now_);
  if (wav_failure) std::rethrow_exception(wav_failure);
}

void HeadlessHost::RecordTextUntil(Clocks t) {
  constexpr std::uint8_t kTextMode = 0x03;
  if (!video_ || !vga_ || t <= recorded_) return;
  if (vga_->mode() == kTextMode) {
    for (std::int64_t f = Vga::FrameAt(recorded_ + 1); Vga::FrameStart(f) <= t; ++f) {
      const Clocks start = Vga::FrameStart(f);
      if (start <= recorded_) continue;
      vga_->TextState(textState_, start);
      if (textState_ == shownText_) continue;
      std::swap(textState_, shownText_);
      vga_->Render(picture_, start);
      video_->Show(picture_, start);
    }
  }
  recorded_ = t;
}
#endif

void HeadlessHost::AdvanceTo(Clocks t) {
#ifndef __EMSCRIPTEN__
  RecordTextUntil(t);
#endif
  now_ = t;
  machine().RunSoundUntil(now_);
#ifndef __EMSCRIPTEN__
  if (!recording_) return;
  audio_.CatchUp(recordStart_, now_);
  audio_.CheckSinks();
#endif
}

#ifndef __EMSCRIPTEN__
void HeadlessHost::FinishRecording() {
  if (!recording_ || !machine_) return;
  recording_ = false;
  // The sound side runs a little past the end, so every card has delivered the frames up
  // to it; the file then ends at exactly the run's machine time.
  machine_->RunSoundUntil(now_ + CardAudio::FinishLead());
  audio_.Finish(recordStart_, now_);
}
#endif

void HeadlessHost::OnPresent() {
#ifndef __EMSCRIPTEN__
  if (video_) {
    RecordTextUntil(now_);
    vga_->Render(picture_, now_);
    video_->Show(picture_, now_);
    shownText_.clear();
  }
#endif
  AdvanceTo(Vga::FrameStart(Vga::FrameAt(now_) + 1));
}

void HeadlessHost::SetWatch(Clocks every, std::function<void()> check) {
  watch_ = std::move(check);
  watchEvery_ = every;
  nextWatch_ = now_ + every;
}

// As a closed window does: Escape held, so a program polling the keyboard sees it however
// late it looks.
void HeadlessHost::Stop() {
  stopping_ = true;
  if (keyboard_) keyboard_->KeyEvent(kScanEscape, false, true);
}

void HeadlessHost::WaitForKey() {
  machine();
  if (stopping_) throw ShutdownRequested{};
  if (keys_.empty()) {
    KeyStroke next = kEnterStroke;
    if (!script_.empty()) {
      next = script_.front();
      script_.pop_front();
    }
    keys_.Add(next, now_ + keys_.gap());
  }
  AdvanceTo(std::max(now_, keys_.NextAt()));
  keys_.Deliver(now_, *keyboard_);
}

// Every moment Poll() acts at: a stop asked for (at once), the watch, a key due.
Clocks HeadlessHost::PollActsAt() const {
  if (stop_ && !stopping_ && stop_->load(std::memory_order_relaxed) != 0) return now_;
  Clocks at = keyboard_ && !keys_.empty() ? keys_.NextAt() : kNever;
  if (watch_) at = std::min(at, nextWatch_);
  return at;
}

void HeadlessHost::Poll() {
  if (stop_ && !stopping_ && stop_->load(std::memory_order_relaxed) != 0) Stop();
  if (watch_ && now_ >= nextWatch_) {
    nextWatch_ = now_ + watchEvery_;
    watch_();
  }
  if (keyboard_ && !keys_.empty()) keys_.Deliver(now_, *keyboard_);
}

}  // namespace tidemark::platform::host
