// The art of GlyphFont (part3/glyph_font.h), the zooming text of part 3: 50 glyphs of 18 x 16
// palette indices, rasterised from a DejaVu outline and shaded as a bevelled cyan ramp with a drop
// shadow.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/page_art.h"

namespace tidemark::tools {

// The characters that have a glyph, in glyph order; the digit zero comes first because
// every character without a glyph of its own points there.
inline constexpr std::string_view kGlyphCharacters =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!&'()*+,-./:?@";

// The block as embedded: 91 offsets (codes 32..122), then the glyphs.
// Throws std::runtime_error when the font cannot be loaded.
std::vector<std::uint8_t> MakeGlyphFont(const std::string& fontDirectory = kPageFontDirectory);

}  // namespace tidemark::tools
