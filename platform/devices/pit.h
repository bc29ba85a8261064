// The 8253/8254 interval timer, channel 0 (ports 0x40 data, 0x43 control), wired to IRQ 0.
// The BIOS's handler of its interrupt is one of the services (BiosTimer).
//
// Modelled as the program uses it: control words for channel 0 with low-then-high byte
// access in mode 2 (rate generator) or mode 3 (square wave), binary counting, and the
// counter latch command (other modes count as mode 2; BCD is not wired). The count read
// back is derived from machine time, not simulated clock by clock. A read of the live
// count (no latch) takes both bytes from one snapshot and lets a virtual clock move on
// (Host::OnStatusPoll), since a program reading it is busy-waiting. Each elapsed period is its own
// event, so the machine delivers every IRQ 0 in order however late it gets to run them.
#pragma once

#include <cstdint>

#include "platform/machine/port_bus.h"
#include "platform/machine/timed_device.h"
#include "platform/machine/types.h"

namespace tidemark::platform {

class Machine;

class Pit final : public TimedDevice, public TimerCount {
 public:
  explicit Pit(Machine& machine);
  ~Pit() override;
  Pit(const Pit&) = delete;
  Pit& operator=(const Pit&) = delete;

  Clocks NextEventAt() const override;
  void RunEvent() override;
  bool ReadsArePlain() const override { return !latched_ && !read_high_next_; }
  std::uint16_t CountAt(Clocks t) const override { return CurrentCount(t); }
  std::int64_t FirstReadFallen(Clocks now, Clocks step, std::uint16_t start, std::uint16_t fall,
                               std::int64_t reads) const override;

  // Input clocks per full period (1..65,536); 65,536 at power-on.
  std::uint32_t period() const { return period_; }
  // Mode of channel 0: 2 or 3.
  std::uint8_t mode() const { return mode_; }

 private:
  std::uint8_t ReadData();
  void WriteData(std::uint8_t value);
  void WriteControl(std::uint8_t value);
  // The counting element now, as the 16-bit value a read returns.
  std::uint16_t CurrentCount(Clocks now) const;

  Machine& machine_;
  std::uint8_t mode_ = 3;
  std::uint32_t period_ = 65536;
  bool running_ = true;
  Clocks start_ = 0;               // when counting of the current count began
  std::int64_t periods_done_ = 0;  // periods since start_ already delivered as IRQ 0
  // Writing: a control word arms the low byte; the high byte completes the count.
  bool write_high_next_ = false;
  std::uint8_t pending_low_ = 0;
  // Reading: the value being read (a latch, or a snapshot taken at the low byte).
  bool latched_ = false;
  bool read_high_next_ = false;
  std::uint16_t read_value_ = 0;
  PortClaim ports_;  // last: released before the state its handlers use
};

}  // namespace tidemark::platform
