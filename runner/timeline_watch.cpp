/*
 * Remembers the last tick seen and the machine time when it changed, and throws once that time
 * lies kStalled back.
 */
#include "runner/timeline_watch.h"

#include <string>

#include "runner/exit_status.h"

namespace tidemark::runner {

void TimelineWatch::Check(std::int32_t tick, bool started, platform::Clocks now) {
  // Any change restarts the count, even backwards.
  if (tick != tick_) {
    tick_ = tick;
    moved_ = now;
    return;
  }
  if (now - moved_ < kStalled) return;
  throw HostFailure("the show's timeline stopped at tick " + std::to_string(tick) +
                    (started ? "" : " (before the show's timeline started)") +
                    ": no tick in 10 s of machine time");
}

}  // namespace tidemark::runner
