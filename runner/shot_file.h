// The files --shot writes: a PNG of the display, or for a name ending in ".raw" the
// display's own bytes: in graphics mode the 64,000 colour indices of the 320x200 frame,
// row-major; in text mode the 4,000 bytes of the 80x25 text screen (character, attribute);
// then in both the 768 bytes of the colour table, 6-bit red, green and blue per entry,
// as the display shows them at that moment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/memory.h"
#include "platform/devices/vga.h"

namespace tidemark::runner {

bool IsRawShotName(std::string_view file);

std::vector<std::uint8_t> RawShot(const platform::Vga& vga, platform::PhysicalMemory& memory);

}  // namespace tidemark::runner
