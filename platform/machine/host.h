// What the machine needs from the host below it: a clock, a display, a keyboard source
// and a console. The SDL window host and the headless host implement it.
#pragma once

#include <cstdint>
#include <span>

#include "platform/machine/sound_output.h"
#include "platform/machine/types.h"

namespace tidemark::platform {

class Host {
 public:
  virtual ~Host() = default;

  // Machine time now: the steady clock for a window, a virtual clock headless.
  virtual Clocks Now() = 0;
  // The program polled the display status port; a virtual clock moves on a little.
  virtual void OnStatusPoll() {}
  // A virtual clock's move per status poll; 0 for a real clock. With a step the machine may
  // make a run of a busy-wait's polls at once (OnStatusPolls) where nothing is due before
  // the run ends, the host's own Poll() included, which must not act before PollActsAt().
  virtual Clocks StatusPollStep() const { return 0; }
  virtual void OnStatusPolls(std::int64_t polls) {
    for (std::int64_t i = 0; i < polls; ++i) OnStatusPoll();
  }
  virtual Clocks PollActsAt() const { return kNever; }
  // The program finished copying a frame to screen memory.
  virtual void OnPresent() {}
  // The program waits for a key and none is queued: make at least one key event reach
  // the keyboard controller, sleeping until there is one; or throw ShutdownRequested.
  virtual void WaitForKey() = 0;
  // A chance to handle window events; called often on the main thread.
  virtual void Poll() {}
  // Bytes the program writes to the console, in code page 437.
  virtual void ConsoleWrite(std::span<const std::uint8_t> bytes) = 0;
  // A new sound card's output, owned by the host; nullptr when nothing listens (the card
  // still plays, its frames go nowhere). Called from the main thread.
  virtual SoundOutput* AddSoundSource() { return nullptr; }
  // Whether the sound side may run on a thread other than the main one (a window's audio
  // callback). Asked once, when the machine is built; false lets the machine's locks go.
  virtual bool SoundOnOwnThread() const { return true; }
};

}  // namespace tidemark::platform
