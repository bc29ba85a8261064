// DOS as the module player's program meets it: DOS gives a starting program's own block
// (the one its prefix opens) all free conventional memory, so a program that wants to
// allocate must first shrink that block. The intro keeps 20,000 paragraphs before its
// player allocates; the module player and the player tests do the same, so the player
// sees the memory it will have in the intro.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace tidemark::modplayer {

inline constexpr std::uint16_t kProgramParagraphs = 20'000;  // 320,000 bytes

// DOS 62h for the prefix segment, then 4Ah on it with kProgramParagraphs; false when DOS
// refuses the resize.
bool ShrinkProgramBlock(platform::Machine& m);

// DOS 48h with BX = FFFFh, which always fails and answers the largest free block.
std::uint16_t LargestFreeBlock(platform::Machine& m);

}  // namespace tidemark::modplayer
