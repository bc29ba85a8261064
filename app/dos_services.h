// The program's side of the DOS and BIOS calls it makes, one small function per service,
// so call sites read like the operation they perform.
#pragma once

#include <cstdint>
#include <span>

#include "platform/machine.h"

namespace tidemark::app {

// DOS 62h: the program's prefix segment.
std::uint16_t GetPsp(platform::Machine& m);
// DOS 4Ah on the block at `segment`; the result is not examined by the program.
void ResizeBlock(platform::Machine& m, std::uint16_t segment, std::uint16_t paragraphs);
// DOS 25h / 35h.
void SetVector(platform::Machine& m, std::uint8_t vector, platform::FarPtr handler);
platform::FarPtr GetVector(platform::Machine& m, std::uint8_t vector);
// DOS 09h on a "$"-terminated string placed at `linear` (a segment:offset the program owns).
void PrintString(platform::Machine& m, std::uint32_t linear);
// DOS 4Ch: never returns.
[[noreturn]] void Terminate(platform::Machine& m, std::uint8_t code);

}  // namespace tidemark::app
