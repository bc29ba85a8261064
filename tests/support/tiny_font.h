// Small in-memory fonts for the display tests: 8x16 glyphs chosen per character.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/devices/cp437.h"
#include "platform/devices/psf_font.h"

namespace tidemark::testing {

// Glyph 0: every pixel set. Glyph 1: only row 0 set. Glyph 2: only the rightmost column.
inline constexpr std::uint32_t kSolidGlyph = 0;
inline constexpr std::uint32_t kTopRowGlyph = 1;
inline constexpr std::uint32_t kRightColumnGlyph = 2;

// A font where each listed code page 437 character shows the given glyph; every other
// character has none.
inline platform::PsfFont TinyFont(
    std::initializer_list<std::pair<std::uint8_t, std::uint32_t>> characters) {
  std::vector<std::uint8_t> glyphs(3 * 16, 0);
  for (int y = 0; y < 16; ++y) {
    glyphs[kSolidGlyph * 16 + y] = 0xFF;
    glyphs[kRightColumnGlyph * 16 + y] = 0x01;
  }
  glyphs[kTopRowGlyph * 16] = 0xFF;
  std::unordered_map<char32_t, std::uint32_t> map;
  for (const auto& [code, glyph] : characters) map[platform::Cp437ToUnicode(code)] = glyph;
  return platform::PsfFont(8, 16, std::move(glyphs), std::move(map));
}

}  // namespace tidemark::testing
