// A device that acts at moments of machine time (a timer running out, a clock ticking).
#pragma once

#include <cstdint>

#include "platform/machine/types.h"

namespace tidemark::platform {

class TimedDevice {
 public:
  virtual ~TimedDevice() = default;
  // When the device next acts, or kNever.
  virtual Clocks NextEventAt() const = 0;
  // Acts for the moment NextEventAt() named (raising interrupt lines as it does).
  virtual void RunEvent() = 0;
};

// The interval timer as a busy-wait sees it: a count that, while nothing is written, is a
// function of machine time alone.
class TimerCount {
 public:
  virtual ~TimerCount() = default;
  // A read of the live count now takes both bytes from one snapshot at its moment (no
  // latch or half-read pending).
  virtual bool ReadsArePlain() const = 0;
  // The count such a read returns at `t`.
  virtual std::uint16_t CountAt(Clocks t) const = 0;
  // Of reads at now + step, now + 2 step, ... now + reads * step, the number of the first
  // whose count lies `fall` or more below `start` (16-bit difference), or 0 when none does.
  virtual std::int64_t FirstReadFallen(Clocks now, Clocks step, std::uint16_t start,
                                       std::uint16_t fall, std::int64_t reads) const = 0;
};

}  // namespace tidemark::platform
