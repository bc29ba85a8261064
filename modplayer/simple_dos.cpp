/*
 * Answers the INT 21h allocate, free and resize calls from a map that holds the allocated blocks
 * in segment order. Free space is not stored but is whatever lies between neighbours, so erasing a
 * block joins its space to the gaps around it. Call() reports each outcome through the carry flag
 * and registers.
 */
#include "modplayer/simple_dos.h"

#include <algorithm>

namespace tidemark::modplayer {
namespace {

constexpr std::uint16_t kErrorNoMemory = 8;
constexpr std::uint16_t kErrorBadBlock = 9;

}  // namespace

// The routine captures this object's address, so the object must stay in place while the machine
// can still call it.
SimpleDos::SimpleDos(platform::Machine& machine) {
  machine.SetVector(0x21,
                    machine.routines().Add("test DOS", [this](platform::Regs& r) { Call(r); }));
}

std::uint32_t SimpleDos::allocated_paragraphs() const {
  std::uint32_t sum = 0;
  for (const auto& [segment, paragraphs] : blocks_) sum += paragraphs;
  return sum;
}

std::uint16_t SimpleDos::FindFree(std::uint16_t paragraphs, std::uint16_t& largest) const {
  largest = 0;
  std::uint32_t at = kFirstSegment;
  std::uint16_t found = 0;
  // With one block of 200h paragraphs at 0100h, the gaps tried are 0 and then 9D00h, starting at
  // 0300h.
  auto consider = [&](std::uint32_t end) {
    const auto room = static_cast<std::uint16_t>(std::min<std::uint32_t>(end - at, 0xFFFF));
    largest = std::max(largest, room);
    if (!found && room >= paragraphs) found = static_cast<std::uint16_t>(at);
  };
  for (const auto& [segment, size] : blocks_) {
    consider(segment);
    at = std::uint32_t{segment} + size;
  }
  consider(kEndSegment);
  return found;
}

std::uint16_t SimpleDos::RoomAfter(std::uint16_t segment) const {
  const auto next = blocks_.upper_bound(segment);
  const std::uint32_t end = next == blocks_.end() ? kEndSegment : next->first;
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(end - segment, 0xFFFF));
}

void SimpleDos::Call(platform::Regs& r) {
  r.carry = false;
  switch (r.ah()) {
    case 0x48: {
      std::uint16_t largest = 0;
      // A request for zero paragraphs skips the search and fails with BX = 0.
      const std::uint16_t at = r.bx() == 0 ? 0 : FindFree(r.bx(), largest);
      if (at == 0) {
        r.carry = true;
        r.set_ax(kErrorNoMemory);
        r.set_bx(largest);
        return;
      }
      blocks_[at] = r.bx();
      r.set_ax(at);
      return;
    }
    case 0x49:
      if (blocks_.erase(r.es) == 0) {
        r.carry = true;
        r.set_ax(kErrorBadBlock);
      }
      return;
    case 0x4A: {
      const auto it = blocks_.find(r.es);
      if (it == blocks_.end()) {
        r.carry = true;
        r.set_ax(kErrorBadBlock);
        return;
      }
      // The room includes the block's own paragraphs, so a block grows only in place, up to its
      // next neighbour.
      const std::uint16_t room = RoomAfter(r.es);
      if (r.bx() > room) {
        r.carry = true;
        r.set_ax(kErrorNoMemory);
        r.set_bx(room);
        return;
      }
      it->second = r.bx();
      return;
    }
    default:
      r.carry = true;
      r.set_ax(1);  // invalid function
  }
}

}  // namespace tidemark::modplayer
