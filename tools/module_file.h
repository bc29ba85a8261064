// Writes a four-channel "M.K." module image: title, 31 sample headers (big-endian word
// counts), song length, restart byte, order table, tag, the patterns and the sample data.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/module_notation.h"
#include "tools/module_samples.h"

namespace tidemark::tools {

inline constexpr int kModuleChannels = 4;
using PatternTracks = std::array<Track, kModuleChannels>;

struct Song {
  std::string title;  // at most 20 characters
  std::vector<PatternTracks> patterns;
  std::vector<std::uint8_t> orders;  // the song length is their count
  std::uint8_t restart = 0;
};

// Throws std::invalid_argument when the song or a sample does not fit the format.
std::vector<std::uint8_t> WriteModule(const Song& song, const std::vector<ModuleSample>& samples);

}  // namespace tidemark::tools
