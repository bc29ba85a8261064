// The host for a browser tab: the page's canvas, its keyboard and Web Audio, on the real
// clock, all on the page's one thread. The program is a blocking DOS-style loop and the
// page's thread must not block, so the host hands the thread back to the browser at two
// kinds of point only, with the program suspended there (emscripten's Asyncify):
// - a present: the frame is drawn at the next animation frame, so frames are paced to the
//   display as the window host's vsync paces them;
// - a key wait: until a key event, a scripted key's moment or a blink phase.
// The sound side runs on the same thread, as in the headless host: after each of those
// points up to the present moment and a lead beyond it, and at the program's service
// points while its interrupts are enabled, never inside an interrupts-off section. Each
// card's frames go, at the card's own rate, to an AudioWorklet in an AudioContext opened
// at that rate, so the browser does the resampling.
//
// A busy-waiting program (the timer calibration's wait for the display's retrace) polls a
// status port; the browser's clock moves in steps of 100 us or more, longer than the 76
// clocks of a retrace, and the thread may be held up between two polls. So while the
// program polls, time moves as in the headless host, by kStatusPollStep a poll, and the
// clock goes on from there at the wall clock's pace once it does something else: the
// calibration measures the frame it would on the PC.
//
// While start-up steps run with no present for a while, the text screen is painted by a
// yield at a service point; such a yield takes no machine time (the clock is held back by
// it), so nothing the program measures (the timer calibration) can see it, and it is made
// only before any card plays. A hidden tab holds the clock and the audio until it shows
// again, so the show pauses instead of racing to catch up.
//
// Keys: KeyboardEvent.code through the hosts' key table, as the window host takes SDL's
// scan codes; F11 and Alt+Enter toggle fullscreen and do not reach the program.
#pragma once

#include <cstdint>
#include <deque>
#include <iostream>
#include <memory>
#include <vector>

#include "host/console_sink.h"
#include "host/key_queue.h"
#include "host/key_script.h"
#include "host/pc_keys.h"
#include "host/web/page_sound.h"
#include "platform/devices/vga.h"
#include "platform/machine/host.h"

namespace tidemark::platform {
class KeyboardController;
class Machine;
}  // namespace tidemark::platform

namespace tidemark::platform::host {

class WebHost final : public Host {
 public:
  static constexpr Clocks kStatusPollStep = 16;  // as the headless host's
  // How far ahead of the present moment the sound side runs: the audio queued in the
  // worklet, which covers a frame that comes late.
  static constexpr Clocks kSoundLead = kPitHz * 3 / 20;  // 150 ms

  // Throws std::runtime_error when there is no page to draw in (under node, say).
  explicit WebHost(std::ostream& console = std::cout);
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void Attach(Machine& machine, Vga& vga, KeyboardController& keyboard);
  // Keys typed whenever the program waits for one, before the user's own.
  void SetKeys(std::vector<KeyStroke> keys);
  // Types Escape now (press now, release one key gap later).
  void PressEscape();
  // The display as it is now.
  void Snapshot(RgbImage& out);

  Clocks Now() override;
  void OnStatusPoll() override;
  void OnPresent() override;
  void WaitForKey() override;
  void Poll() override;
  void ConsoleWrite(std::span<const std::uint8_t> bytes) override { console_.Write(bytes); }
  SoundOutput* AddSoundSource() override;

  // From the page's event callbacks (which run while the program is suspended).
  void OnKey(const char* code, bool pressed, bool alt, bool repeat);
  void OnVisibility(bool hidden);

 private:
  void RequireAttached() const;
  // Hands the user's key events to the keyboard controller; returns how many.
  int DeliverUserKeys();
  void RunSound(Clocks now);
  void FlushSound();
  void Draw(Clocks now);
  bool RedrawTextIfDue(Clocks now);
  void EndStatusPolling();
  double WallMs() const;

  ConsoleSink console_;
  double epoch_ms_ = 0;
  double held_ms_ = 0;  // wall time the machine does not see (hidden tab, the host's own work)
  double hidden_since_ = -1;  // while the tab is hidden
  bool polling_ = false;          // a busy-wait on a status port goes on
  int services_since_poll_ = 0;   // service points since its last status poll
  Clocks poll_time_ = 0;          // machine time while it goes on
  Clocks last_now_ = 0;
  Machine* machine_ = nullptr;
  Vga* vga_ = nullptr;
  KeyboardController* keyboard_ = nullptr;
  std::deque<KeyStroke> script_;
  KeyQueue keys_;
  struct UserKey {
    PcKey key;
    bool pressed;
  };
  std::deque<UserKey> user_keys_;
  std::vector<std::unique_ptr<PageSound>> sources_;
  bool sound_started_ = false;  // a card has played: no more paint yields
  RgbImage frame_;
  std::vector<std::uint8_t> rgba_;
  std::vector<std::uint8_t> shown_text_;  // the text state on the canvas; empty after a present
  std::vector<std::uint8_t> text_state_;
  std::int64_t shown_frame_ = -1;
  bool unpainted_ = false;  // the canvas changed since the browser last painted
  double last_paint_ms_ = 0;
  Clocks last_poll_ = -kPitHz;
  Clocks last_sound_ = -kPitHz;
  int swallowed_code_ = -1;  // the Enter of Alt+Enter, or F11, until released
};

}  // namespace tidemark::platform::host
