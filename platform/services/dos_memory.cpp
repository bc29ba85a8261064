/*
 * Hands out, resizes and frees conventional memory by walking a chain of headers kept in the
 * emulated memory itself. Each call starts at first_mcb_ and goes forward through ReadMcb, which
 * checks a header before its size is used to reach the next. An Mcb is a copy: a change counts
 * once WriteMcb has stored it. Free clears the owner and no more; neighbouring free blocks are
 * joined later, when Allocate or Resize meets them.
 */
#include "platform/services/dos_memory.h"

namespace tidemark::platform {
namespace {

constexpr std::uint8_t kMore = 'M';
constexpr std::uint8_t kLast = 'Z';

std::uint32_t Linear(std::uint16_t segment) {
  return std::uint32_t{segment} << 4;
}

}  // namespace

DosMemory::DosMemory(PhysicalMemory& memory, std::uint16_t first_mcb)
    : memory_(memory), first_mcb_(first_mcb) {
  // The header takes one paragraph itself: with first_mcb 0x1000 the size is 0x8FFF, and the block
  // runs from 0x1001 up to kEndSegment.
  WriteMcb({first_mcb, kLast, 0, static_cast<std::uint16_t>(kEndSegment - first_mcb - 1)});
}

bool DosMemory::ReadMcb(std::uint16_t at, Mcb& mcb) {
  if (at < first_mcb_ || at >= kEndSegment) return false;
  mcb.at = at;
  mcb.signature = memory_.Read8(Linear(at));
  mcb.owner = memory_.Read16(Linear(at) + 1);
  mcb.paragraphs = memory_.Read16(Linear(at) + 3);
  if (mcb.signature != kMore && mcb.signature != kLast) return false;
  // Every block ends inside conventional memory; only the last may end exactly at its top.
  const std::uint32_t end = std::uint32_t{at} + 1 + mcb.paragraphs;
  // The sum is 32-bit, so a size of 0xFFFF cannot wrap back into range. An 'M' block must leave
  // room below the top for the next header, and as next() lies at least one paragraph on, each
  // walk comes to an end.
  return mcb.last() ? end <= kEndSegment : end < kEndSegment;
}

void DosMemory::WriteMcb(const Mcb& mcb) {
  memory_.Write8(Linear(mcb.at), mcb.signature);
  memory_.Write16(Linear(mcb.at) + 1, mcb.owner);
  memory_.Write16(Linear(mcb.at) + 3, mcb.paragraphs);
}

DosError DosMemory::Find(std::uint16_t segment, Mcb& mcb) {
  for (std::uint16_t at = first_mcb_;;) {
    if (!ReadMcb(at, mcb)) return DosError::kChainDestroyed;
    if (mcb.at + 1 == segment) return DosError::kNone;
    // Headers rise in address, so once the walk is past the segment no block can start there: with
    // headers at 0x1000 and 0x1011, segment 0x1005 fails at the second.
    if (mcb.last() || mcb.at + 1 > segment) return DosError::kInvalidBlock;
    at = mcb.next();
  }
}

DosError DosMemory::MergeFollowingFree(Mcb& mcb) {
  while (!mcb.last()) {
    Mcb next;
    if (!ReadMcb(mcb.next(), next)) return DosError::kChainDestroyed;
    if (next.owner != 0) break;
    // The absorbed header becomes usable space, hence the extra 1: 0x10 and 0x20 paragraphs join
    // to 0x31. Taking over the signature moves the chain's end along.
    mcb.paragraphs = static_cast<std::uint16_t>(mcb.paragraphs + 1 + next.paragraphs);
    mcb.signature = next.signature;
  }
  WriteMcb(mcb);
  return DosError::kNone;
}

void DosMemory::Split(Mcb& mcb, std::uint16_t paragraphs) {
  if (mcb.paragraphs == paragraphs) return;
  // A remainder needs a paragraph for its own header; it may be empty after that.
  const Mcb rest{static_cast<std::uint16_t>(mcb.at + 1 + paragraphs), mcb.signature, 0,
                 static_cast<std::uint16_t>(mcb.paragraphs - paragraphs - 1)};
  mcb.signature = kMore;
  mcb.paragraphs = paragraphs;
  WriteMcb(mcb);
  WriteMcb(rest);
}

DosResult DosMemory::Allocate(std::uint16_t owner, std::uint16_t paragraphs) {
  std::uint16_t largest = 0;
  for (std::uint16_t at = first_mcb_;;) {
    Mcb mcb;
    if (!ReadMcb(at, mcb)) return DosResult::Fail(DosError::kChainDestroyed);
    if (mcb.owner == 0) {
      if (const DosError e = MergeFollowingFree(mcb); e != DosError::kNone) {
        return DosResult::Fail(e);
      }
      if (mcb.paragraphs >= paragraphs) {
        Split(mcb, paragraphs);
        // Split may have written the header with owner 0 or, on an exact fit, not at all, so the
        // owner is stored here.
        mcb.owner = owner;
        WriteMcb(mcb);
        return DosResult::Ok(mcb.at + 1u);
      }
      if (mcb.paragraphs > largest) largest = mcb.paragraphs;
    }
    if (mcb.last()) return DosResult::Fail(DosError::kInsufficientMemory, largest);
    at = mcb.next();
  }
}

DosError DosMemory::Free(std::uint16_t segment) {
  Mcb mcb;
  if (const DosError e = Find(segment, mcb); e != DosError::kNone) return e;
  mcb.owner = 0;
  WriteMcb(mcb);
  return DosError::kNone;
}

DosResult DosMemory::Resize(std::uint16_t segment, std::uint16_t paragraphs) {
  Mcb mcb;
  if (const DosError e = Find(segment, mcb); e != DosError::kNone) return DosResult::Fail(e);
  if (paragraphs > mcb.paragraphs) {
    // Growing takes the free blocks behind; merging them is harmless if it still fails.
    if (const DosError e = MergeFollowingFree(mcb); e != DosError::kNone) {
      return DosResult::Fail(e);
    }
    if (paragraphs > mcb.paragraphs) {
      return DosResult::Fail(DosError::kInsufficientMemory, mcb.paragraphs);
    }
  }
  Split(mcb, paragraphs);
  if (!mcb.last()) {
    // Join the freed tail with any free block behind it, as DOS leaves the chain.
    Mcb rest;
    if (!ReadMcb(mcb.next(), rest)) return DosResult::Fail(DosError::kChainDestroyed);
    // An owned neighbour must be left out: MergeFollowingFree does not check the owner of the
    // block it is given.
    if (rest.owner == 0) {
      if (const DosError e = MergeFollowingFree(rest); e != DosError::kNone) {
        return DosResult::Fail(e);
      }
    }
  }
  return DosResult::Ok(segment);
}

std::vector<DosMemory::Block> DosMemory::Blocks() {
  std::vector<Block> blocks;
  for (std::uint16_t at = first_mcb_;;) {
    Mcb mcb;
    if (!ReadMcb(at, mcb)) return {};
    blocks.push_back({static_cast<std::uint16_t>(mcb.at + 1), mcb.paragraphs, mcb.owner});
    if (mcb.last()) return blocks;
    at = mcb.next();
  }
}

}  // namespace tidemark::platform
