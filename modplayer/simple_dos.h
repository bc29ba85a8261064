// A stand-in for the DOS memory services (INT 21h functions 48h, 49h and 4Ah) over a plain
// first-fit allocator of conventional memory, for the module player and the player tests
// until the emulated DOS is wired in. Other functions return with carry set (AX = 1).
#pragma once

#include <cstdint>
#include <map>

#include "platform/machine.h"

namespace tidemark::modplayer {

class SimpleDos {
 public:
  static constexpr std::uint16_t kFirstSegment = 0x0100;
  static constexpr std::uint16_t kEndSegment = 0xA000;  // 640 KB

  // Points INT 21h at this service.
  explicit SimpleDos(platform::Machine& machine);

  // Paragraphs of all blocks still allocated.
  std::uint32_t allocated_paragraphs() const;
  std::size_t block_count() const { return blocks_.size(); }

 private:
  void Call(platform::Regs& r);
  // Largest free run, and where the first run of `paragraphs` starts (0 = none).
  std::uint16_t FindFree(std::uint16_t paragraphs, std::uint16_t& largest) const;
  std::uint16_t RoomAfter(std::uint16_t segment) const;

  std::map<std::uint16_t, std::uint16_t> blocks_;  // segment -> paragraphs
};

}  // namespace tidemark::modplayer
