// GlyphFont, the letters of part 3's text: 91 little-endian 16-bit offsets, one per
// character code 32..122, each from the start of the block to that character's glyph,
// then the glyphs, 16 rows of 18 palette indices each, 0 transparent. Characters without a
// glyph of their own (and the space, which is never drawn) point to the first glyph.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tidemark::part3 {

inline constexpr int kGlyphWidth = 18;
inline constexpr int kGlyphHeight = 16;
inline constexpr std::size_t kGlyphBytes = kGlyphWidth * kGlyphHeight;
inline constexpr int kFirstCode = 32;
inline constexpr int kLastCode = 122;
inline constexpr std::size_t kGlyphOffsetBytes = (kLastCode - kFirstCode + 1) * 2;
inline constexpr std::size_t kGlyphCount = 50;
inline constexpr std::size_t kFontBytes = kGlyphOffsetBytes + kGlyphCount * kGlyphBytes;

}  // namespace tidemark::part3
