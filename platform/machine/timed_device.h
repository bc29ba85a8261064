// A device that acts at moments of machine time (a timer running out, a clock ticking).
#pragma once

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

}  // namespace tidemark::platform
