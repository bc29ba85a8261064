// The DOS memory allocator: a chain of memory control blocks (MCBs) in conventional
// memory, as DOS keeps it. Each block is preceded by a one-paragraph header: signature
// 'M' (another block follows) or 'Z' (last block), the owner's PSP segment (0 = free) and
// the block's size in paragraphs. The chain lives in emulated memory, where the program
// could overwrite it, so every walk checks the headers and reports a broken chain rather
// than following it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/services/dos_error.h"
#include "platform/machine/memory.h"

namespace tidemark::platform {

class DosMemory {
 public:
  // Conventional memory ends where the VGA window starts.
  static constexpr std::uint16_t kEndSegment = 0xA000;

  struct Block {
    std::uint16_t segment;     // first paragraph of the block (its MCB is one below)
    std::uint16_t paragraphs;  // size, MCB not counted
    std::uint16_t owner;       // PSP segment, 0 = free
    friend bool operator==(const Block&, const Block&) = default;
  };

  // Lays out one free block from the MCB at `first_mcb` up to kEndSegment.
  DosMemory(PhysicalMemory& memory, std::uint16_t first_mcb);

  // First fit, as DOS's default strategy. Value: the block's segment; on
  // kInsufficientMemory, the largest block available.
  DosResult Allocate(std::uint16_t owner, std::uint16_t paragraphs);
  DosError Free(std::uint16_t segment);
  // Shrinks or grows in place. On kInsufficientMemory, value: the largest size possible.
  DosResult Resize(std::uint16_t segment, std::uint16_t paragraphs);

  // The chain as it stands, for diagnostics and tests; empty when the chain is broken.
  std::vector<Block> Blocks();

 private:
  struct Mcb {
    std::uint16_t at;  // segment of the header
    std::uint8_t signature;
    std::uint16_t owner;
    std::uint16_t paragraphs;
    bool last() const { return signature == 'Z'; }
    std::uint16_t next() const { return static_cast<std::uint16_t>(at + 1 + paragraphs); }
  };

  // The header at `at`, or nothing when it is not a valid link of the chain.
  bool ReadMcb(std::uint16_t at, Mcb& mcb);
  void WriteMcb(const Mcb& mcb);
  // Walks to the header of the block at `segment`: kInvalidBlock or kChainDestroyed.
  DosError Find(std::uint16_t segment, Mcb& mcb);
  // Absorbs the free blocks that follow `mcb` into it.
  DosError MergeFollowingFree(Mcb& mcb);
  // Cuts `mcb` to `paragraphs`, the rest becoming a free block behind it.
  void Split(Mcb& mcb, std::uint16_t paragraphs);

  PhysicalMemory& memory_;
  std::uint16_t first_mcb_;
};

}  // namespace tidemark::platform
