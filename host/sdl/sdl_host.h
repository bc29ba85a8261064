// The host for a desktop: a window, the audio device and the keyboard, on the real clock.
//
// Main thread: the program and everything it touches; window events are read at service
// points (at most once a millisecond), and the text screen, which the program never
// presents, is redrawn from there at most once per display refresh, and only when what it
// shows changed (its memory, colours, cursor, or a blink or cursor phase). Sound thread:
// the audio device's callback (SdlAudio). Waiting for a key sleeps in SDL's event wait
// until the next window event, key script event or phase change, never spins.
//
// Closing the window (or SIGINT/SIGTERM, which SDL turns into a close) presses Escape and
// holds it, so a program that polls port 0x60 with the keyboard interrupt masked sees the
// press however late it looks. A program that still waits for a key after that (the setup
// screen ignores Escape) gets ShutdownRequested thrown from the wait, and the program ends
// through its exit path. F11 and Alt+Enter toggle fullscreen and do not reach the
// program.
#pragma once

#include <chrono>
#include <deque>
#include <iostream>
#include <memory>
#include <vector>

#include "platform/machine/host.h"
#include "host/audio/card_audio.h"
#include "host/console_sink.h"
#include "host/key_queue.h"
#include "host/key_script.h"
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
  // Writes what the sound cards play to a WAV file, in real time from now on; a write
  // error throws std::runtime_error at the next present.
  void RecordWav(const std::string& path, WavRate rate = WavRate::kConverted) {
    cards_.RecordTo(path, rate);
  }
  // Stops the sound thread and closes the WAV file; throws on a write error. Call once
  // the program ended.
  void FinishRecording();

  Clocks Now() override;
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
  bool PumpEvents();
  void RedrawTextIfDue(Clocks now);
  void RunSoundWithoutDevice(Clocks now);
  void ShowFrame(Clocks now);
  void RequireAttached() const;

  ConsoleSink console_;
  std::chrono::steady_clock::time_point epoch_;
  bool vsync_;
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
};

}  // namespace tidemark::platform::host
