// The assets carried inside the executable, produced by the generators in tools/.
#pragma once

#include <cstdint>
#include <span>

namespace tidemark::data {

// The end screen in code page 437, 875 bytes, lines ended by LF CR.
extern const std::span<const std::uint8_t> kEndScreen;
// The 3D object table: 32-bit offsets ended by 0x123456, then one object description.
extern const std::span<const std::uint8_t> kObjectTable;

// PicturePack: the twelve invitation pages, a directory of offsets and their records.
extern const std::span<const std::uint8_t> kPicturePack;

// The soundtrack: a four-channel "M.K." module, handed to the player's load entry.
extern const std::span<const std::uint8_t> kSoundtrack;

// GlyphFont: part 3's letters, 91 offsets then 50 glyphs of 18 x 16 palette indices.
extern const std::span<const std::uint8_t> kGlyphFont;

// PageText: part 3's invitation text; 0 ends a line, 1 a page, 2 the text.
extern const std::span<const std::uint8_t> kPageText;

}  // namespace tidemark::data
