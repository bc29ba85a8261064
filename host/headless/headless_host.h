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
// being recorded takes the audio of that interval. A video being recorded gets each
// presented frame, and in text mode the screen at every refresh where it changed.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <iostream>
#include <vector>

#include "platform/machine/host.h"
#ifndef __EMSCRIPTEN__
#include "host/audio/card_audio.h"
#endif
#include "host/console_sink.h"
#include "host/key_queue.h"
#include "host/key_script.h"
#ifndef __EMSCRIPTEN__
#include "host/recording/video_recorder.h"
#endif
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
#ifndef __EMSCRIPTEN__  // no sound conversion library in the web build
  // Writes what the sound cards play to a WAV file, in virtual time from now on; a write
  // error throws std::runtime_error from the call that advanced time.
  void RecordWav(const std::string& path, WavRate rate = WavRate::kConverted);
  // Ends the WAV file at exactly the machine time now (the sound side runs a little past
  // it to deliver the last frames); throws on a write error. Call once the program ended.
  void FinishRecording();
  void StopRecording() { audio_.StopRecording(); }
  // The cards get sound outputs although nothing is recorded yet (a recording that starts
  // later hears them from then on).
  void KeepCardSound() {
    recording_ = true;
    audio_.EnableConversion();
  }
  // Records the display and the sound to `recorder`, in virtual time from now on.
  void RecordVideo(VideoRecorder& recorder);
  // Ends the video with the display as it is now; throws as VideoRecorder::Finish does.
  void FinishVideo();
#endif
  // A request to end the run from outside (a signal number, 0 for none), read at every
  // service point: once set, Escape is held down and a key wait ends the run.
  void SetStopRequest(const std::atomic<int>* request) { stop_ = request; }
  // Calls `check` from a service point whenever machine time has moved on by `every`
  // since the last call; what it throws ends the run.
  void SetWatch(Clocks every, std::function<void()> check);
#ifndef __EMSCRIPTEN__
  // Where the converted sound goes (also to sinks attached here).
  CardAudio& audio() { return audio_; }
#endif

  Clocks Now() override { return now_; }
  // The sound side runs on the machine's thread, after each frame.
  bool SoundOnOwnThread() const override { return false; }
  void OnStatusPoll() override { now_ += kStatusPollStep; }
  Clocks StatusPollStep() const override { return kStatusPollStep; }
  void OnStatusPolls(std::int64_t polls) override { now_ += polls * kStatusPollStep; }
  // Poll() delivers the scripted key events that are due, sees a stop asked for and runs
  // the watch: PollActsAt() names the first of those moments.
  Clocks PollActsAt() const override;
  void OnPresent() override;
  void WaitForKey() override;
  void Poll() override;
  void ConsoleWrite(std::span<const std::uint8_t> bytes) override { console_.Write(bytes); }
#ifndef __EMSCRIPTEN__
  SoundOutput* AddSoundSource() override {
    return recording_ ? audio_.AddSource(SoundOnOwnThread()) : nullptr;
  }
#else
  // The page's deterministic mode takes each card's own output (no WAV files here).
  void SetSoundSources(std::function<SoundOutput*()> add) { add_source_ = std::move(add); }
  SoundOutput* AddSoundSource() override { return add_source_ ? add_source_() : nullptr; }
#endif

 private:
  void AdvanceTo(Clocks t);
#ifndef __EMSCRIPTEN__
  // Text-mode refreshes in (recorded_, t] to the video.
  void RecordTextUntil(Clocks t);
#endif
  Machine& machine() const;
  void Stop();

  ConsoleSink console_;
  Clocks now_ = 0;
  Machine* machine_ = nullptr;
  Vga* vga_ = nullptr;
  KeyboardController* keyboard_ = nullptr;
  std::deque<KeyStroke> script_;
  KeyQueue keys_;
#ifndef __EMSCRIPTEN__
  CardAudio audio_;
  bool recording_ = false;
  Clocks recordStart_ = 0;
  VideoRecorder* video_ = nullptr;
  Clocks recorded_ = -1;
  RgbImage picture_;
  std::vector<std::uint8_t> shownText_;  // empty while a presented frame shows
  std::vector<std::uint8_t> textState_;
#else
  std::function<SoundOutput*()> add_source_;
#endif
  const std::atomic<int>* stop_ = nullptr;
  bool stopping_ = false;
  std::function<void()> watch_;
  Clocks watchEvery_ = 0;
  Clocks nextWatch_ = 0;
};

}  // namespace tidemark::platform::host
