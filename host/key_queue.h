// Key events waiting for their moment, spaced as a typist makes them: by default a key's
// release comes 50 ms after its press. The spacing is the script's choice, not a need of
// the keyboard controller, which holds each byte until the program has read the one before;
// a gap of 0 hands a stroke over at once, as a desktop automation tool types it.
#pragma once

#include <deque>

#include "host/key_script.h"
#include "platform/machine/types.h"

namespace tidemark::platform {
class KeyboardController;
}

namespace tidemark::platform::host {

class KeyQueue {
 public:
  // A typist's time between the events of one stroke: 50 ms.
  static constexpr Clocks kTypistGap = kPitHz / 20;

  // Time between events from now on.
  void set_gap(Clocks gap) { gap_ = gap; }
  Clocks gap() const { return gap_; }
  // Queues the stroke's events, the first at `first`, the next ones a gap apart and never
  // before what is already queued.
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
  Clocks gap_ = kTypistGap;
};

}  // namespace tidemark::platform::host
