// The BIOS's default timer handler at vector 08h: on each IRQ 0 it ends the interrupt and
// counts the time of day.
#pragma once

#include <cstdint>

namespace tidemark::platform {

class Machine;

class BiosTimer {
 public:
  explicit BiosTimer(Machine& machine);
  BiosTimer(const BiosTimer&) = delete;
  BiosTimer& operator=(const BiosTimer&) = delete;

  // Timer interrupts counted (the BIOS time of day).
  std::uint32_t ticks() const { return ticks_; }

 private:
  Machine& machine_;
  std::uint32_t ticks_ = 0;
};

}  // namespace tidemark::platform
