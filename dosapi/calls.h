// The program's side of its DOS calls (INT 21h), one small function per service, shared by
// every subsystem of the program, so call sites read like the operation they perform.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine/machine_interface.h"

namespace tidemark::dosapi {

// 62h: the program's prefix segment.
std::uint16_t GetPsp(platform::MachineInterface& m);
// 48h: the segment of a new block, or nullopt when DOS has no room.
std::optional<std::uint16_t> Allocate(platform::MachineInterface& m, std::uint16_t paragraphs);
// 4Ah on the block at `segment`.
bool Resize(platform::MachineInterface& m, std::uint16_t segment, std::uint16_t paragraphs);
// 49h.
void Free(platform::MachineInterface& m, std::uint16_t segment);
// 25h / 35h.
void SetVector(platform::MachineInterface& m, std::uint8_t vector, platform::FarPtr handler);
platform::FarPtr GetVector(platform::MachineInterface& m, std::uint8_t vector);
// 09h on a "$"-terminated string placed at `linear` (a segment:offset the program owns).
void PrintString(platform::MachineInterface& m, std::uint32_t linear);
// 07h: one character without echo (0 announces an extended key's scan code).
std::uint8_t ReadCharacter(platform::MachineInterface& m);
// 4Ch: never returns.
[[noreturn]] void Terminate(platform::MachineInterface& m, std::uint8_t code);

}  // namespace tidemark::dosapi
