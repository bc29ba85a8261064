// Key events waiting for their moment. A key's release reaches the keyboard controller a
// little after its press, as a finger makes it: a program that polls port 0x60 with the
// keyboard interrupt masked sees only the latest byte, so a press and release handed over
// together would show it nothing but the release.
#pragma once

#include <deque>

#include "platform/host/key_script.h"
#include "platform/types.h"

namespace tidemark::platform {
class KeyboardController;
}

namespace tidemark::platform::host {

class KeyQueue {
 public:
  // Time between the events of one stroke: 50 ms.
  static constexpr Clocks kEventGap = kPitHz / 20;

  // Queues the stroke's events, the first at `first`, the next ones kEventGap apart and
  // never before what is already queued.
  void Add(const KeyStroke& stroke, Clocks first);
  bool empty() const { return events_.empty(); }
  // When the next queued event is due; the queue must not be empty.
  Clocks NextAt() const { return events_.front().at; }
  // Hands every event due at `now` to the controller; returns how many.
  int Deliver(Clocks now, KeyboardController& keyboard);

 private:
  struct Timed {
    KeyEvent event;
    Clocks at;
  };
  std::deque<Timed> events_;
};

}  // namespace tidemark::platform::host
