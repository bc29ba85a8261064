// A headless run goes until Escape, so a timeline that stops moving (a device taking the
// timer's interrupt, a wait that can never end) would run for ever, writing its WAV as
// fast as the machine allows. The watch ends such a run: no tick for 10 s of machine time,
// counted from the start of the run, is a host failure naming the tick.
#pragma once

#include <cstdint>

#include "platform/machine/types.h"

namespace tidemark::runner {

class TimelineWatch {
 public:
  static constexpr platform::Clocks kStalled = 10 * platform::kPitHz;
  // How often the headless host asks.
  static constexpr platform::Clocks kEvery = platform::kPitHz / 10;

  // Throws HostFailure when `tick` has stayed what it is for kStalled up to `now`.
  // `started`: whether the show's timeline has started (part 1 or later).
  void Check(std::int32_t tick, bool started, platform::Clocks now);

 private:
  std::int32_t tick_ = 0;
  platform::Clocks moved_ = 0;
};

}  // namespace tidemark::runner
