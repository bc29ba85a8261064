// The players' memory comes from DOS: allocate (48h), resize (4Ah) and free (49h).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine.h"

namespace tidemark::player {

inline constexpr std::uint16_t ParagraphsFor(std::uint32_t bytes) {
  return static_cast<std::uint16_t>((bytes + 15) / 16);
}

// The segment of a new block, or nullopt when DOS has no room.
std::optional<std::uint16_t> DosAllocate(platform::Machine& m, std::uint16_t paragraphs);
bool DosResize(platform::Machine& m, std::uint16_t segment, std::uint16_t paragraphs);
void DosFree(platform::Machine& m, std::uint16_t segment);

}  // namespace tidemark::player
