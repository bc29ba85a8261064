// The host for runs without a window: a virtual clock that moves only when the program
// does something that takes time, scripted keys, the display as pictures on request and
// the console on standard output. No threads and no sleeping: a run goes as fast as the
// processor allows, and two runs with the same arguments produce the same bytes.
//
// Time moves
// - on a display status poll by kStatusPollStep (a retrace, 76 clocks long, is then seen
//   on four or five polls in a row);
// - on a present to the start of the next display refresh, so each presented frame takes
//   one refresh, as if the program always just missed the retrace;
// - while the program waits for a key to the next key event, which comes one key gap
//   (50 ms unless SetKeyGap chose another) after the wait began or the previous event.
// After each move but the status poll the sound side runs up to the new time, and a WAV
// being recorded takes the audio of that interval.
#pragma once

#include <deque>
#include <iostream>
#include <vector>

#include "platform/machine/host.h"
#include "host/audio/card_audio.h"
#include "host/console_sink.h"
#include "host/key_queue.h"
#include "host/key_script.h"
#include "platform/devices/vga.h"

namespace tidemark::platform {
class KeyboardController;
class Machine;
}  // namespace tidemark::platform

namespace tidemark::platform::host {

class HeadlessHost final : public Host {
 public:
  static constexpr Clocks kStatusPollStep = 16;

  explicit HeadlessHost(std::ostream& console = std::cout) : console_(console) {}
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // The machine is built on this host, so it and its devices are attached afterwards,
  // before the program runs.
  void Attach(Machine& machine, Vga& vga, KeyboardController& keyboard);
  // Keys typed whenever the program waits for one; once they run out, Enter.
  void SetKeys(std::vector<KeyStroke> keys);
  // Time between scripted key events (KeyQueue::kTypistGap unless set; 0 types each
  // stroke's press and release at one instant).
  void SetKeyGap(Clocks gap) { keys_.set_gap(gap); }
  // Types Escape now (press now, release one key gap later).
  void PressEscape();
  // The display as it is now.
  void Snapshot(RgbImage& out) const;
  // Writes what the sound cards play to a WAV file, in virtual time from now on; a write
  // error throws std::runtime_error from the call that advanced time.
  void RecordWav(const std::string& path, WavRate rate = WavRate::kConverted);
  // Ends the WAV file at exactly the machine time now (the sound side runs a little past
  // it to deliver the last frames); throws on a write error. Call once the program ended.
  void FinishRecording();
  void StopRecording() { audio_.StopRecording(); }
  // Where the converted sound goes (also to sinks attached here).
  CardAudio& audio() { return audio_; }

  Clocks Now() override { return now_; }
  void OnStatusPoll() override { now_ += kStatusPollStep; }
  Clocks StatusPollStep() const override { return kStatusPollStep; }
  void OnStatusPolls(std::int64_t polls) override { now_ += polls * kStatusPollStep; }
  // Poll() delivers the scripted key events that are due.
  Clocks PollActsAt() const override;
  void OnPresent() override;
  void WaitForKey() override;
  void Poll() override;
  void ConsoleWrite(std::span<const std::uint8_t> bytes) override { console_.Write(bytes); }
  SoundOutput* AddSoundSource() override { return recording_ ? audio_.AddSource() : nullptr; }

 private:
  void AdvanceTo(Clocks t);
  Machine& machine() const;

  ConsoleSink console_;
  Clocks now_ = 0;
  Machine* machine_ = nullptr;
  Vga* vga_ = nullptr;
  KeyboardController* keyboard_ = nullptr;
  std::deque<KeyStroke> script_;
  KeyQueue keys_;
  CardAudio audio_;
  bool recording_ = false;
  Clocks recordStart_ = 0;
};

}  // namespace tidemark::platform::host
