#include "host/headless/headless_host.h"

#include <algorithm>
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

void HeadlessHost::RecordWav(const std::string& path, WavRate rate) {
  audio_.RecordTo(path, rate);
  // Nothing here pulls in real time: the conversion can run beside the machine.
  if (rate == WavRate::kConverted) audio_.StartWorker();
  recording_ = true;
  recordStart_ = now_;
}

void HeadlessHost::AdvanceTo(Clocks t) {
  now_ = t;
  machine().RunSoundUntil(now_);
  if (!recording_) return;
  audio_.CatchUp(recordStart_, now_);
  audio_.CheckSinks();
}

void HeadlessHost::FinishRecording() {
  if (!recording_ || !machine_) return;
  recording_ = false;
  // The sound side runs a little past the end, so every card has delivered the frames up
  // to it; the file then ends at exactly the run's machine time.
  machine_->RunSoundUntil(now_ + CardAudio::FinishLead());
  audio_.Finish(recordStart_, now_);
}

void HeadlessHost::OnPresent() {
  AdvanceTo(Vga::FrameStart(Vga::FrameAt(now_) + 1));
}

void HeadlessHost::WaitForKey() {
  machine();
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

Clocks HeadlessHost::PollActsAt() const {
  return keyboard_ && !keys_.empty() ? keys_.NextAt() : kNever;
}

void HeadlessHost::Poll() {
  if (keyboard_ && !keys_.empty()) keys_.Deliver(now_, *keyboard_);
}

}  // namespace tidemark::platform::host
