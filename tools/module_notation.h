// The small tracker notation the soundtrack is written in. A track is one channel of one
// pattern: 64 whitespace-separated tokens, one per row; '|' may stand between tokens to mark
// beats and bars and is skipped. A token is
//   .          nothing happens on this row
//   ^          the note fades out within the row (a fast volume slide)
//   k          an instrument named by its letter, at the period it was made for
//   A2 C#3     a note (A-2, C#-3; octaves 1 to 3) on the track's default instrument
//   A1m        the same with an instrument letter after the octave
// and any of them may end in ':' and three hex digits, an effect and its parameter
// (".:A01" a volume slide alone, "E3:305" a note reached by tone portamento).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/module_samples.h"

namespace tidemark::tools {

struct PatternCell {
  std::uint8_t sample = 0;  // 1..31, 0 = none
  std::uint16_t period = 0;
  std::uint8_t effect = 0;
  std::uint8_t parameter = 0;
};

inline constexpr int kPatternRows = 64;
using Track = std::array<PatternCell, kPatternRows>;

// Parses one track; `default_instrument` is the letter a bare note plays (0: none, so a
// bare note is an error). Throws std::invalid_argument naming the token at fault.
Track ParseTrack(std::string_view text, const std::vector<ModuleSample>& samples,
                 char default_instrument);

}  // namespace tidemark::tools
