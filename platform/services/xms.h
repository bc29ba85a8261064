// An XMS 3.0 driver (the extended-memory interface DOS programs use) over the machine's extended
// memory, which it hands out as one block. Found through INT 2Fh: AX = 4300h reports the driver as
// installed, AX = 4310h gives its far entry point in ES:BX; the program then calls the entry with
// the function number in AH. Every function answers AX = 1 for success, or AX = 0 with the error
// code in BL.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace tidemark::platform {

class Xms {
 public:
  // XMS error codes (BL).
  static constexpr std::uint8_t kNotImplemented = 0x80;
  static constexpr std::uint8_t kOutOfMemory = 0xA0;
  static constexpr std::uint8_t kOutOfHandles = 0xA1;
  static constexpr std::uint8_t kInvalidHandle = 0xA2;
  static constexpr std::uint8_t kNotLocked = 0xAA;
  static constexpr std::uint8_t kLocked = 0xAB;
  static constexpr std::uint8_t kLockOverflow = 0xAC;

  static constexpr std::uint16_t kHandle = 0x0001;

  // The machine must have at least size_kb KB of extended memory installed.
  Xms(Machine& machine, std::uint32_t size_kb);
  Xms(const Xms&) = delete;
  Xms& operator=(const Xms&) = delete;

  FarPtr entry_point() const { return entry_; }

 private:
  void Multiplex(Regs& regs);
  void Driver(Regs& regs);
  void SetA20(Regs& regs, bool global, bool enable);
  void QueryFree(Regs& regs) const;
  void Allocate(Regs& regs);
  void Free(Regs& regs);
  void Lock(Regs& regs);
  void Unlock(Regs& regs);
  void HandleInfo(Regs& regs) const;
  bool ValidHandle(Regs& regs) const;

  Machine& machine_;
  std::uint16_t size_kb_;
  FarPtr entry_;
  FarPtr previous_multiplex_;
  bool allocated_ = false;
  std::uint16_t allocated_kb_ = 0;
  std::uint8_t lock_count_ = 0;
  bool a20_global_ = false;
  std::uint16_t a20_local_count_ = 0;
};

}  // namespace tidemark::platform
