/*
 * Keeps the request, in-service and mask bits of two cascaded interrupt controllers and decides
 * which line a context may take. Raise records a request, Pending only looks for one that can be
 * taken, Acknowledge moves it into service, and an end of interrupt clears it. In-service bits are
 * kept per context, while requests and masks are common to both. A shared mutex_ cannot be taken
 * twice by one thread, so code that holds it must not call a method that locks it.
 */
#include "platform/machine/pic.h"

namespace tidemark::platform {
namespace {

constexpr int kCascadeLine = 2;

int ChipOf(int irq) {
  return irq >= 8 ? 1 : 0;
}
std::uint8_t BitOf(int irq) {
  return static_cast<std::uint8_t>(1u << (irq & 7));
}

// Lowest set bit = highest priority in fixed-priority mode.
int HighestPriority(std::uint8_t bits) {
  for (int i = 0; i < 8; ++i) {
    if (bits & (1u << i)) return i;
  }
  return 8;
}

}  // namespace

// The context is read at each write, so an end of interrupt counts for the side whose code sent
// it. ports_ is the last member and so is destroyed first, which releases the handlers before the
// chip state they use.
Pic::Pic(PortBus& ports, bool shared) : mutex_(shared), ports_(ports) {
  for (std::uint16_t base : {std::uint16_t{0x20}, std::uint16_t{0xA0}}) {
    ports_.Add(
        base, static_cast<std::uint16_t>(base + 1), [this](std::uint16_t p) { return ReadPort(p); },
        [this](std::uint16_t p, std::uint8_t v) { WritePort(p, v, CurrentIrqContext()); });
  }
}

void Pic::Raise(int irq) {
  std::lock_guard lock(mutex_);
  chips_[ChipOf(irq)].irr |= BitOf(irq);
  if (irq >= 8) chips_[0].irr |= BitOf(kCascadeLine);
}

void Pic::SetContext(int irq, IrqContext context) {
  std::lock_guard lock(mutex_);
  const auto bit = static_cast<std::uint16_t>(1u << irq);
  sound_lines_ = context == IrqContext::kSound ? (sound_lines_ | bit) : (sound_lines_ & ~bit);
}

bool Pic::IsMasked(int irq) const {
  std::lock_guard lock(mutex_);
  if (chips_[ChipOf(irq)].mask & BitOf(irq)) return true;
  return irq >= 8 && (chips_[0].mask & BitOf(kCascadeLine));
}

std::optional<int> Pic::Pending(IrqContext context) const {
  std::lock_guard lock(mutex_);
  const int c = static_cast<int>(context);
  const Chip& master = chips_[0];
  const Chip& slave = chips_[1];
  if ((master.irr | slave.irr) == 0) return std::nullopt;  // the common case: no request
  for (int irq = 0; irq < 16; ++irq) {
    if (irq == kCascadeLine) continue;
    const bool sound_line = (sound_lines_ >> irq) & 1;
    if (sound_line != (context == IrqContext::kSound)) continue;
    const bool on_slave = irq >= 8;
    const Chip& chip = on_slave ? slave : master;
    if (!(chip.irr & BitOf(irq)) || (chip.mask & BitOf(irq))) continue;
    // Fixed priority; a slave line ranks at the cascade line's place on the master, and the
    // master does not nest a second slave request while the cascade line is in service.
    const int master_rank = on_slave ? kCascadeLine : irq;
    if (HighestPriority(master.isr[c]) <= master_rank) continue;
    if (on_slave && (master.mask & BitOf(kCascadeLine))) continue;
    return irq;
  }
  return std::nullopt;
}

std::uint8_t Pic::Acknowledge(int irq, IrqContext context) {
  std::lock_guard lock(mutex_);
  const int c = static_cast<int>(context);
  Chip& chip = chips_[ChipOf(irq)];
  chip.irr &= static_cast<std::uint8_t>(~BitOf(irq));
  chip.isr[c] |= BitOf(irq);
  if (irq >= 8) {
    // The cascade request stays up while another slave line still waits.
    if (chips_[1].irr == 0) chips_[0].irr &= static_cast<std::uint8_t>(~BitOf(kCascadeLine));
    chips_[0].isr[c] |= BitOf(kCascadeLine);
  }
  return VectorOf(irq);
}

std::uint8_t Pic::AcknowledgeDirect(int irq, IrqContext context) {
  Raise(irq);
  return Acknowledge(irq, context);
}

std::uint8_t Pic::mask(int chip) const {
  std::lock_guard lock(mutex_);
  return chips_[chip].mask;
}

void Pic::EndOfInterrupt(int chip, IrqContext context) {
  std::lock_guard lock(mutex_);
  std::uint8_t& isr = chips_[chip].isr[static_cast<int>(context)];
  const int level = HighestPriority(isr);
  if (level < 8) isr &= static_cast<std::uint8_t>(~(1u << level));
}

std::uint8_t Pic::ReadPort(std::uint16_t port) const {
  std::lock_guard lock(mutex_);
  const Chip& chip = chips_[port >= 0xA0 ? 1 : 0];
  if (port & 1) return chip.mask;
  return chip.read_isr ? static_cast<std::uint8_t>(chip.isr[0] | chip.isr[1]) : chip.irr;
}

void Pic::WritePort(std::uint16_t port, std::uint8_t value, IrqContext context) {
  const int index = port >= 0xA0 ? 1 : 0;
  std::unique_lock lock(mutex_);
  Chip& chip = chips_[index];
  if (port & 1) {
    if (chip.init_step > 0) {
      --chip.init_step;  // ICW2..ICW4: the vector bases stay those of the BIOS
      return;
    }
    chip.mask = value;
    return;
  }
  if (value & 0x10) {  // ICW1: ICW2 and ICW3 follow, ICW4 when bit 0 asks for it
    // 0x11 announces three more words, 0x10 two. Until they have come, writes to the odd port are
    // counted off and do not reach the mask.
    chip.init_step = static_cast<std::uint8_t>(2 + (value & 1));
    chip.irr = 0;
    chip.isr[0] = chip.isr[1] = 0;
    chip.mask = 0;
    return;
  }
  if ((value & 0x18) == 0x08) {  // OCW3
    if (value & 0x02) chip.read_isr = value & 0x01;
    return;
  }
  // OCW2
  const std::uint8_t command = value & 0xE0;
  if (command == 0x20) {
    // EndOfInterrupt takes mutex_ itself and would deadlock if it were still held here.
    lock.unlock();
    EndOfInterrupt(index, context);
  } else if (command == 0x60) {
    // The low three bits name the level: 0x62 ends level 2, whatever else is in service.
    chip.isr[static_cast<int>(context)] &= static_cast<std::uint8_t>(~(1u << (value & 7)));
  }
}

std::uint8_t Pic::VectorOf(int irq) const {
  return static_cast<std::uint8_t>(irq < 8 ? 0x08 + irq : 0x70 + (irq - 8));
}

}  // namespace tidemark::platform
