// The host for a desktop: a window, the audio device and the keyboard, on the real clock.
//
// Main thread: the program and everything it touches; window events are read at service
// points (at most once a millisecond), and the text screen, which the program never
// presents, is redrawn from there at most once per display refresh, and only when what it
// shows changed (its memory, colours, cursor, or a blink or cursor phase). Sound thread:
// the audio device's callback (SdlAudio). Waiting for a key sleeps in SDL's event wait
// until the next window event, key script event or phase change, never spins.
//
// Closing the window (or RequestClose, which the runner calls on SIGINT, SIGTERM and
// SIGHUP; SDL's own signal handlers are off) presses Escape and holds it, so a program that polls port 0x60 with the keyboard interrupt masked sees the
// press however late it looks. A program that still waits for a key after that (the setup
// screen ignores Escape) gets ShutdownRequested thrown from the wait, and the program ends
// through its exit path. A window destroyed by another X client closes the same way:
// the X errors that follow are taken in, instead of Xlib's default that ends the process.
// F11 and Alt+Enter toggle fullscreen, F12 saves the picture on display as
// tidemark-NNNN.png (the next free number in the current directory, named on standard
// output), Pause stops the machine (the clock, so the picture and the timeline, and the
// audio device, so the music) until pressed again; none of them reaches the program.
//
// The machine clock follows the real one, but on the main thread it moves only at Poll,
// which the machine calls once for each thing the program does (a port access, an
// interrupt call), and by at most kMaxClockStep there: a process preempted for a while (a
// loaded machine), or busy without looking at the clock, cannot let the program see time
// leap over a whole vertical retrace between two polls of the status port, as no real PC
// could; a short frame measured that way made the timer calibration tick the timeline
// several times too fast. The time held back is made up at the following Polls
// (kMakeUpStep each), and at once where the program waits on the host (a present, a key
// wait), so the show keeps its pace. Other threads (the audio device's) read the real clock
// less what is held back.
//
// StartVirtual makes the host run as the headless one does (virtual clock, scripted keys
// and then Enter, no audio device, nothing drawn) until GoLive, which switches to the real
// clock from that machine time on, shows the frame and opens the audio device.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "platform/machine/host.h"
#include "host/audio/card_audio.h"
#include "host/console_sink.h"
#include "host/key_queue.h"
#include "host/key_script.h"
#include "host/recording/video_recorder.h"
#include "host/sdl/sdl_display.h"
#include "platform/devices/vga.h"

union SDL_Event;

namespace tidemark::platform {
class KeyboardController;
class Machine;
}  // namespace tidemark::platform

namespace tidemark::platform::host {

class SdlAudio;

class SdlHost final : public Host {
 public:
  // Starts SDL and opens the window; throws WindowUnavailable when there is no display.
  // Audio is optional: without a device the sound side runs on the main thread.
  explicit SdlHost(const WindowOptions& options, std::ostream& console = std::cout);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Before Attach: runs in virtual time until GoLive.
  void StartVirtual() { virtual_ = true; }
  // Switches from virtual time to the real clock, carrying on from the machine time
  // reached; nothing when already live.
  void GoLive();
  bool live() const { return !virtual_; }
  // Attaches the machine and its devices and starts the sound thread.
  void Attach(Machine& machine, Vga& vga, KeyboardController& keyboard);
  // Stops the sound thread; call before the machine goes away.
  void Detach();
  // Keys typed whenever the program waits for one, before the user's own.
  void SetKeys(std::vector<KeyStroke> keys);
  // Types Escape now (press now, release one key gap later).
  void PressEscape();
  // The display as it is now.
  void Snapshot(RgbImage& out);
  // The user closed the window.
  bool close_requested() const { return close_requested_; }
  SDL_Window* window() const { return display_->window(); }
  // Whether sound runs on the audio device's thread.
  bool has_audio_device() const;
  // Called as the window closes (or is destroyed), on the main thread.
  void SetCloseObserver(std::function<void()> observer) { on_close_ = std::move(observer); }
  // Asks the window host to close, as the window's close button does; callable from any
  // thread (a signal's watcher), and wakes a key wait.
  static void RequestClose();
  // Records what the window shows and what the device plays to `recorder`, from now on.
  void RecordVideo(VideoRecorder& recorder);
  // Stops the sound and ends the video with the display as it is now; throws as
  // VideoRecorder::Finish does.
  void FinishVideo();
  // Writes what the sound cards play to a WAV file, in real time from now on; a write
  // error throws std::runtime_error at the next present.
  void RecordWav(const std::string& path, WavRate rate = WavRate::kConverted) {
    cards_.RecordTo(path, rate);
  }
  // Stops the sound thread and closes the WAV file; throws on a write error. Call once
  // the program ended.
  void FinishRecording();

  // The longest move of the machine clock from one thing the program does to the next:
  // half the two lines of vertical sync, so a program polling for a retrace sees each.
  static constexpr Clocks kMaxClockStep = 38;
  // What is made up of the time held back at each of them: about a slow port access, so
  // a program measuring an interval meanwhile is off by a few clocks, not by the steps.
  static constexpr Clocks kMakeUpStep = 4;
  // The real clock, and the wait for a window event with a timeout in milliseconds (as
  // SDL_WaitEventTimeout; nullptr for SDL's); tests put fakes in their place before Attach.
  using SteadyNow = std::chrono::steady_clock::time_point (*)();
  using EventWait = int (*)(SDL_Event* event, int timeout_ms);
  void SetRealClock(SteadyNow now, EventWait wait = nullptr);

  Clocks Now() override;
  void OnStatusPoll() override;
  void OnPresent() override;
  void WaitForKey() override;
  void Poll() override;
  void ConsoleWrite(std::span<const std::uint8_t> bytes) override { console_.Write(bytes); }
  SoundOutput* AddSoundSource() override { return cards_.AddSource(); }

 private:
  // Brings up SDL's video for a visible window, or throws WindowUnavailable.
  static void InitVideo();
  // Handles one window event; returns whether a key reached the keyboard controller.
  bool HandleEvent(const SDL_Event& event);
  bool HandleKey(const SDL_Event& event);
  void Close();
  bool PumpEvents();
  // The real clock in machine time, nothing held back.
  Clocks RealNow() const;
  // Moves the main thread's machine clock towards the real one, by kMaxClockStep at most.
  Clocks Advance();
  // The machine clock catches up with the real one at once: only where the program waits
  // on the host. Returns the time now.
  Clocks Resync();
  // Redraws the text screen if what it shows changed; returns whether a change waits for
  // the next frame (this one was shown already).
  bool RedrawTextIfDue(Clocks now);
  void RunSoundWithoutDevice(Clocks now);
  void ShowFrame(Clocks now);
  void RequireAttached() const;
  void OpenAudio();
  // Writes the picture on display to the next free tidemark-NNNN.png.
  void SaveScreenshot();
  // Holds the machine until Pause comes again (or the window is closed).
  void HoldWhilePaused();

  ConsoleSink console_;
  VideoRecorder* video_ = nullptr;
  SteadyNow steady_now_ = &std::chrono::steady_clock::now;
  EventWait event_wait_;
  std::chrono::steady_clock::time_point epoch_;
  std::thread::id main_thread_;
  Clocks last_now_ = 0;               // the main thread's last reading, while live
  std::atomic<Clocks> held_back_{0};  // real time the machine clock has yet to make up
  bool vsync_;
  bool underruns_told_ = false;
  std::unique_ptr<SdlDisplay> display_;
  CardAudio cards_;  // outlives the device that pulls from it
  std::unique_ptr<SdlAudio> audio_;
  Machine* machine_ = nullptr;
  Vga* vga_ = nullptr;
  KeyboardController* keyboard_ = nullptr;
  std::deque<KeyStroke> script_;
  KeyQueue keys_;
  RgbImage frame_;                        // the picture on screen
  std::vector<std::uint8_t> shown_text_;  // the text state it shows; empty after a present
  std::vector<std::uint8_t> text_state_;  // the text state now, before it is compared
  std::int64_t shown_frame_ = -1;
  Clocks last_pump_ = -kPitHz;
  int swallowed_scancode_ = -1;  // the Enter of Alt+Enter, until released
  bool close_requested_ = false;
  bool pause_requested_ = false;
  bool virtual_ = false;
  Clocks virtual_now_ = 0;  // the clock while virtual
  Clocks live_from_ = 0;    // machine time at epoch_
  std::function<void()> on_close_;
};

}  // namespace tidemark::platform::host
