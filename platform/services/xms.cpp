/*
 * Answers a DOS program's extended-memory calls by working on its registers and a little state,
 * with one block as the whole stock. The constructor hooks INT 2Fh, Multiplex tells the program
 * where the driver's entry is, and Driver sends each call to a handler by AH. Functions that take
 * a handle go through ValidHandle, which fills in the error answer itself, so they just return
 * when it fails.
 */
#include "platform/services/xms.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tidemark::platform {
namespace {

void Succeed(Regs& regs) {
  regs.set_ax(1);
  regs.set_bl(0);
}

void Fail(Regs& regs, std::uint8_t error) {
  regs.set_ax(0);
  regs.set_bl(error);
}

}  // namespace

Xms::Xms(Machine& machine, std::uint32_t size_kb)
    // Sizes travel in DX: a 3.0 driver reports at most 65,535 KB through these functions.
    : machine_(machine),
      size_kb_(static_cast<std::uint16_t>(std::min<std::uint32_t>(size_kb, 0xFFFF))) {
  // Checked in 64 bits, since 4,194,304 KB times 1024 would wrap to 0 in 32, and before any vector
  // is changed.
  if (std::uint64_t{size_kb} * 1024 > machine.memory().extended_size()) {
    throw std::invalid_argument("XMS driver of " + std::to_string(size_kb) +
                                " KB needs that much extended memory installed");
  }
  entry_ = machine_.routines().Add("xms", [this](Regs& r) { Driver(r); });
  // Read before the hook goes in, or Multiplex would pass foreign calls back to itself.
  previous_multiplex_ = machine_.GetVector(0x2F);
  machine_.SetVector(0x2F,
                     machine_.routines().Add("xms int 2fh", [this](Regs& r) { Multiplex(r); }));
}

void Xms::Multiplex(Regs& regs) {
  if (regs.ax() == 0x4300) {
    regs.set_al(0x80);
  } else if (regs.ax() == 0x4310) {
    regs.es = entry_.segment;
    regs.set_bx(entry_.offset);
  } else {
    machine_.routines().Call(previous_multiplex_, regs);
  }
}

void Xms::Driver(Regs& regs) {
  switch (regs.ah()) {
    case 0x00:
      regs.set_ax(0x0300);
      regs.set_bx(0x0001);
      regs.set_dx(1);  // a high memory area exists
      break;
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
      // 03h and 04h set the global state, 05h and 06h the local count, the odd number enabling:
      // 05h gives global false, enable true.
      SetA20(regs, regs.ah() <= 0x04, regs.ah() == 0x03 || regs.ah() == 0x05);
      break;
    case 0x07:
      regs.set_ax((a20_global_ || a20_local_count_ > 0) ? 1 : 0);
      regs.set_bl(0);
      break;
    case 0x08:
      QueryFree(regs);
      break;
    case 0x09:
      Allocate(regs);
      break;
    case 0x0A:
      Free(regs);
      break;
    case 0x0C:
      Lock(regs);
      break;
    case 0x0D:
      Unlock(regs);
      break;
    case 0x0E:
      HandleInfo(regs);
      break;
    default:
      Fail(regs, kNotImplemented);
      break;
  }
}

void Xms::SetA20(Regs& regs, bool global, bool enable) {
  // The emulated address bus never wraps at 1 MiB; only the driver's bookkeeping changes.
  if (global) {
    a20_global_ = enable;
  } else if (enable) {
    ++a20_local_count_;
  } else if (a20_local_count_ > 0) {
    --a20_local_count_;
  }
  Succeed(regs);
}

void Xms::QueryFree(Regs& regs) const {
  // An allocation of any size takes the one block whole: after 1 KB out of 1024 is handed out, 0
  // is free. AX and DX agree because the largest free block is also the total.
  const std::uint16_t free_kb = allocated_ ? 0 : size_kb_;
  regs.set_ax(free_kb);
  regs.set_dx(free_kb);
  regs.set_bl(free_kb == 0 ? kOutOfMemory : 0);
}

void Xms::Allocate(Regs& regs) {
  if (allocated_) return Fail(regs, kOutOfHandles);
  if (regs.dx() > size_kb_) return Fail(regs, kOutOfMemory);
  allocated_ = true;
  allocated_kb_ = regs.dx();
  lock_count_ = 0;
  Succeed(regs);
  regs.set_dx(kHandle);
}

bool Xms::ValidHandle(Regs& regs) const {
  if (allocated_ && regs.dx() == kHandle) return true;
  Fail(regs, kInvalidHandle);
  return false;
}

void Xms::Free(Regs& regs) {
  if (!ValidHandle(regs)) return;
  if (lock_count_ > 0) return Fail(regs, kLocked);
  allocated_ = false;
  Succeed(regs);
}

void Xms::Lock(Regs& regs) {
  if (!ValidHandle(regs)) return;
  // The 8-bit count would wrap from 255 to 0 and make a locked block look unlocked to Free.
  if (lock_count_ == 0xFF) return Fail(regs, kLockOverflow);
  ++lock_count_;
  // Must come before set_bx: it clears BL, which is the low byte of the address returned in DX:BX.
  Succeed(regs);
  regs.set_dx(static_cast<std::uint16_t>(PhysicalMemory::kExtendedBase >> 16));
  regs.set_bx(static_cast<std::uint16_t>(PhysicalMemory::kExtendedBase));
}

void Xms::Unlock(Regs& regs) {
  if (!ValidHandle(regs)) return;
  if (lock_count_ == 0) return Fail(regs, kNotLocked);
  --lock_count_;
  Succeed(regs);
}

void Xms::HandleInfo(Regs& regs) const {
  if (!ValidHandle(regs)) return;
  regs.set_ax(1);
  regs.set_bh(lock_count_);
  regs.set_bl(0);  // free handles: the driver has only the one
  regs.set_dx(allocated_kb_);
}

}  // namespace tidemark::platform
