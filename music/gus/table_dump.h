// The bytes of the GUS path's --dump-tables files: raw, little-endian, no header.
#pragma once

#include <cstdint>
#include <vector>

#include "music/core/period_table.h"

namespace tidemark::music {

// frequency.bin: the frequency-control word of every period 0..908 as uint16 (0 below 54).
std::vector<std::uint8_t> FrequencyTableBytes(const FrequencyTable& table);
// gusvolume.bin: the 64 GusVolumeTable entries as uint16.
std::vector<std::uint8_t> GusVolumeTableBytes();

}  // namespace tidemark::music
