#include "platform/devices/pit.h"

#include <algorithm>

#include "platform/machine/machine.h"

namespace tidemark::platform {
namespace {

constexpr std::uint16_t kDataPort = 0x40;
constexpr std::uint16_t kControlPort = 0x43;
constexpr int kIrq = 0;

}  // namespace

Pit::Pit(Machine& machine) : machine_(machine), ports_(machine.ports()) {
  ports_.Add(
      kDataPort, kControlPort,
      [this](std::uint16_t port) -> std::uint8_t {
        return port == kDataPort ? ReadData() : std::uint8_t{0xFF};
      },
      [this](std::uint16_t port, std::uint8_t value) {
        if (port == kDataPort) WriteData(value);
        if (port == kControlPort) WriteControl(value);
      });
  machine_.AddMainDevice(*this);
  machine_.SetTimerCount(this);
}

Pit::~Pit() { machine_.SetTimerCount(nullptr); }

Clocks Pit::NextEventAt() const {
  if (!running_) return kNever;
  return start_ + (periods_done_ + 1) * static_cast<Clocks>(period_);
}

void Pit::RunEvent() {
  ++periods_done_;
  machine_.pic().Raise(kIrq);
}

std::uint16_t Pit::CurrentCount(Clocks now) const {
  const Clocks n = period_;
  if (!running_) return static_cast<std::uint16_t>(n);
  const Clocks p = (now - start_) % n;
  if (mode_ == 2) return static_cast<std::uint16_t>(n - p);
  // Mode 3 counts down by two and reloads every half period. An odd count loads count - 1
  // and stays high one clock longer than low.
  if (n % 2 == 0) return static_cast<std::uint16_t>(n - 2 * (p % (n / 2)));
  const Clocks high = (n + 1) / 2;
  const Clocks q = p < high ? p : p - high;
  return static_cast<std::uint16_t>(n - 1 - 2 * q);
}

// The count falls linearly between reloads, by 1 a clock in mode 2 and by 2 in mode 3 (each
// half period its own stretch), so the reads are taken a stretch at a time: within one the
// difference start - count grows by a fixed amount a read.
std::int64_t Pit::FirstReadFallen(Clocks now, Clocks step, std::uint16_t start,
                                  std::uint16_t fall, std::int64_t reads) const {
  // The 16-bit difference is v mod 65,536 for v = start - count, count being 0..65,536, so
  // a read meets it when v lies in [fall - 65,536, -1] or in [fall, 65,535].
  const auto met = [fall](std::int64_t v) {
    return (v >= fall - 65536 && v <= -1) || v >= fall;
  };
  if (fall == 0) return 1;
  const Clocks n = period_;
  if (!running_) return met(start - n) ? 1 : 0;
  std::int64_t i = 1;
  while (i <= reads) {
    const Clocks p = (now + i * step - start_) % n;
    Clocks lo = 0;
    Clocks hi = n;
    Clocks top = n;  // the count at lo
    Clocks rate = 1;
    if (mode_ == 3) {
      rate = 2;
      const Clocks half = n % 2 == 0 ? n / 2 : (n + 1) / 2;
      if (n % 2 != 0) top = n - 1;
      if (p < half) {
        hi = half;
      } else {
        lo = half;
      }
    }
    // Reads i, i + 1, ... up to the stretch's end (or the last read).
    const std::int64_t in_stretch = std::min((hi - p + step - 1) / step, reads - i + 1);
    const std::int64_t v0 = start - (top - rate * (p - lo));
    const std::int64_t dv = rate * step;
    const auto first_at_least = [&](std::int64_t bound) -> std::int64_t {
      return v0 >= bound ? 0 : (bound - v0 + dv - 1) / dv;
    };
    const std::int64_t j1 = first_at_least(fall - 65536);
    if (j1 < in_stretch) {
      if (v0 + j1 * dv <= -1) return i + j1;
      const std::int64_t j2 = first_at_least(fall);
      if (j2 < in_stretch) return i + j2;
    }
    i += in_stretch;
  }
  return 0;
}

std::uint8_t Pit::ReadData() {
  if (!latched_ && !read_high_next_) {
    // A program reading the live count is busy-waiting on it: let a virtual clock move.
    machine_.host().OnStatusPoll();
    // Both bytes come from one snapshot, so a read never tears across a borrow.
    read_value_ = CurrentCount(machine_.Now());
  }
  const bool high = read_high_next_;
  read_high_next_ = !read_high_next_;
  if (!high) return static_cast<std::uint8_t>(read_value_);
  latched_ = false;
  return static_cast<std::uint8_t>(read_value_ >> 8);
}

void Pit::WriteData(std::uint8_t value) {
  if (!write_high_next_) {
    pending_low_ = value;
    write_high_next_ = true;
    return;
  }
  write_high_next_ = false;
  const std::uint32_t count = static_cast<std::uint32_t>(value) << 8 | pending_low_;
  period_ = count == 0 ? 65536u : count;
  running_ = true;
  start_ = machine_.Now();
  periods_done_ = 0;
}

void Pit::WriteControl(std::uint8_t value) {
  if ((value >> 6) != 0) return;  // channels 1 and 2 and the read-back command: not wired
  const std::uint8_t access = (value >> 4) & 3;
  if (access == 0) {  // counter latch; a second latch before the read keeps the first
    if (!latched_) {
      read_value_ = CurrentCount(machine_.Now());
      latched_ = true;
      read_high_next_ = false;
    }
    return;
  }
  // Only low-then-high access is wired; other modes than 3 count as mode 2.
  mode_ = ((value >> 1) & 3) == 3 ? 3 : 2;
  // A control word stops the counter until its new count is complete.
  running_ = false;
  write_high_next_ = false;
  read_high_next_ = false;
  latched_ = false;
}

}  // namespace tidemark::platform
