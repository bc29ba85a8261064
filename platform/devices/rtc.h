// The MC146818 real-time clock as the music players use it: the index port 0x70 and data
// port 0x71, status registers A to D and the periodic interrupt on IRQ 8 (slave line 0,
// vector 70h). It lives on the machine's sound side: its interrupts run in audio time.
//
// Modelled: the rate select of register A (the 32,768 Hz time base; rate 6 = 1,024 Hz),
// the interrupt enables of register B (only the periodic one raises the line), the flags of
// register C (read clears them and releases the line), register D's valid-RAM bit, and the
// other CMOS bytes as plain storage. The clock does not count time of day.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "platform/machine/machine.h"
#include "platform/machine/timed_device.h"

namespace tidemark::platform {

class Rtc : public TimedDevice {
 public:
  static constexpr std::uint16_t kIndexPort = 0x70;
  static constexpr std::uint16_t kDataPort = 0x71;
  static constexpr int kIrq = 8;
  // Register A as the BIOS leaves it: 32,768 Hz time base, rate 6.
  static constexpr std::uint8_t kRegisterAAtBoot = 0x26;

  explicit Rtc(Machine& machine);
  Rtc(const Rtc&) = delete;
  Rtc& operator=(const Rtc&) = delete;

  Clocks NextEventAt() const override;
  void RunEvent() override;

 private:
  std::uint8_t Read();
  void Write(std::uint8_t value);
  // Restarts the periodic divider at `now` with the rate select of register A.
  void RestartPeriodic(Clocks now);
  Clocks EventTime(std::uint64_t k) const;

  Machine& machine_;
  mutable MachineLock mutex_{machine_.threaded()};
  std::uint8_t index_ = 0;
  std::array<std::uint8_t, 128> cmos_{};
  // Periodic schedule: event k after the anchor falls at anchor + floor(k * period), the
  // period kept as the exact fraction kPitHz * divisor / 32,768 clocks.
  Clocks anchor_ = 0;
  std::uint64_t divisor_ = 0;  // time-base cycles per periodic event; 0 = off
  std::uint64_t count_ = 0;    // events run since the anchor
  bool line_active_ = false;   // IRQ delivered and register C not read yet
  PortClaim ports_;  // last: released before the state its handlers use
};

}  // namespace tidemark::platform
