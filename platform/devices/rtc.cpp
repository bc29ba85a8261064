#include "platform/devices/rtc.h"

namespace tidemark::platform {
namespace {

constexpr std::uint8_t kRegA = 0x0A;
constexpr std::uint8_t kRegB = 0x0B;
constexpr std::uint8_t kRegC = 0x0C;
constexpr std::uint8_t kRegD = 0x0D;

constexpr std::uint8_t kPeriodicEnable = 0x40;    // register B
constexpr std::uint8_t kIrqFlag = 0x80;           // register C
constexpr std::uint8_t kPeriodicFlag = 0x40;      // register C
constexpr std::uint8_t kUpdateInProgress = 0x80;  // register A, read-only
constexpr std::uint8_t kValidRam = 0x80;          // register D
constexpr std::uint64_t kTimeBaseHz = 32'768;

// Time-base cycles per periodic event for a rate select. Rates 1 and 2 repeat the 128 Hz
// and 256 Hz taps of the divider chain, as the data sheet lists them.
std::uint64_t DivisorOf(std::uint8_t register_a) {
  // Only the 32,768 Hz time base (divider bits 010) runs the periodic divider.
  if ((register_a & 0x70) != 0x20) return 0;
  const int rate = register_a & 0x0F;
  if (rate == 0) return 0;
  if (rate <= 2) return std::uint64_t{1} << (rate + 6);
  return std::uint64_t{1} << (rate - 1);
}

}  // namespace

Rtc::Rtc(Machine& machine) : machine_(machine), ports_(machine.ports()) {
  cmos_[kRegA] = kRegisterAAtBoot;
  cmos_[kRegB] = 0x02;  // 24-hour mode, every interrupt off
  cmos_[kRegD] = kValidRam;
  RestartPeriodic(0);
  ports_.Add(
      kIndexPort, kDataPort,
      [this](std::uint16_t port) { return port == kDataPort ? Read() : std::uint8_t{0xFF}; },
      [this](std::uint16_t port, std::uint8_t v) {
        if (port == kIndexPort) {
          std::lock_guard lock(mutex_);
          index_ = v & 0x7F;  // bit 7 gates the NMI, which nothing here raises
        } else {
          Write(v);
        }
      });
  machine_.pic().SetContext(kIrq, IrqContext::kSound);
  machine_.AddSoundDevice(*this);
}

std::uint8_t Rtc::Read() {
  std::lock_guard lock(mutex_);
  const std::uint8_t v = cmos_[index_];
  if (index_ == kRegC) {
    cmos_[kRegC] = 0;
    line_active_ = false;
  }
  if (index_ == kRegA) return static_cast<std::uint8_t>(v & ~kUpdateInProgress);
  return v;
}

void Rtc::Write(std::uint8_t value) {
  std::lock_guard lock(mutex_);
  switch (index_) {
    case kRegA: {
      const std::uint8_t old = cmos_[kRegA];
      cmos_[kRegA] = static_cast<std::uint8_t>(value & 0x7F);
      if (DivisorOf(old) != DivisorOf(cmos_[kRegA])) RestartPeriodic(machine_.Now());
      break;
    }
    case kRegC:
    case kRegD:
      break;  // read-only status
    default:
      cmos_[index_] = value;
  }
}

void Rtc::RestartPeriodic(Clocks now) {
  anchor_ = now;
  count_ = 0;
  divisor_ = DivisorOf(cmos_[kRegA]);
}

Clocks Rtc::EventTime(std::uint64_t k) const {
  return anchor_ +
         static_cast<Clocks>(k * static_cast<std::uint64_t>(kPitHz) * divisor_ / kTimeBaseHz);
}

Clocks Rtc::NextEventAt() const {
  std::lock_guard lock(mutex_);
  return divisor_ == 0 ? kNever : EventTime(count_ + 1);
}

void Rtc::RunEvent() {
  bool deliver = false;
  {
    std::lock_guard lock(mutex_);
    ++count_;
    cmos_[kRegC] |= kPeriodicFlag;
    if (cmos_[kRegB] & kPeriodicEnable) {
      cmos_[kRegC] |= kIrqFlag;
      // The line stays low until register C is read, so no new edge reaches the controller
      // before then. A masked edge is offered again at the next period.
      if (!line_active_ && !machine_.pic().IsMasked(kIrq)) {
        line_active_ = true;
        deliver = true;
      }
    }
  }
  if (deliver) machine_.DeliverSoundIrq(kIrq);
}

}  // namespace tidemark::platform
