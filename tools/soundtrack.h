// The show's soundtrack: a four-channel module in A minor composed for the intro's three
// parts. Channel 0 carries the drums, 1 the bass, 2 chords and pads, 3 the lead.
//
// The first 400 rows run at speed 7 (0.14 s a row), so the end of part 1 and the page turns
// of part 2 fall on rows 112, 128, 144, 160, 176, 190, 208, 232, 256, 272, 296, 308 and
// 316; there the drums crash or hit and carry sync markers 801..80D. Row 16 of order
// position 6 sets speed 6 (0.12 s a row), which puts the pulses of part 3 (music tick 5,008
// onward) on the first rows of order position 12 and on drum hits after it. Order position
// 33 jumps back to 30, so 30..33 repeat for as long as part 3 runs.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/module_file.h"

namespace tidemark::tools {

inline constexpr int kSoundtrackSongLength = 34;
inline constexpr int kSoundtrackLoopStart = 30;
inline constexpr int kSoundtrackSpeed7Rows = 400;  // rows played at speed 7 before speed 6

Song MakeSoundtrackSong(const std::vector<ModuleSample>& samples);
// The module image of data/soundtrack.mod.
std::vector<std::uint8_t> MakeSoundtrack();

}  // namespace tidemark::tools
