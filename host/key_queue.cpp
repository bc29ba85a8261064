/*
 * Keeps key events in due order, so delivery needs to look only at the front and stops at the
 * first event still in the future.
 */
#include "host/key_queue.h"

#include <algorithm>

#include "platform/devices/keyboard.h"

namespace tidemark::platform::host {

void KeyQueue::Add(const KeyStroke& stroke, Clocks first) {
  // A stroke added while others wait starts at least one gap after the last of them.
  Clocks at = events_.empty() ? first : std::max(first, events_.back().at + gap_);
  for (const KeyEvent& event : StrokeEvents(stroke)) {
    events_.push_back({event, at});
    at += gap_;
  }
}

int KeyQueue::Deliver(Clocks now, KeyboardController& keyboard) {
  int delivered = 0;
  while (!events_.empty() && events_.front().at <= now) {
    const KeyEvent event = events_.front().event;
    events_.pop_front();
    keyboard.KeyEvent(event.scanCode, event.extended, event.pressed);
    ++delivered;
  }
  return delivered;
}

}  // namespace tidemark::platform::host
