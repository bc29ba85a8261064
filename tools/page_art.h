// The twelve invitation pages: a title page and eleven logos of invented sponsors, flat
// colours of BasePalette with lettering rasterised from DejaVu outlines (no anti-aliasing)
// and a height table that raises lettering and emblems off a background at height 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tidemark::tools {

inline constexpr const char* kPageFontDirectory = "/usr/share/fonts/truetype/dejavu";

// Each page as it decodes: 64,000 colour indices, then 256 heights by colour index.
// Throws std::runtime_error when a font cannot be loaded.
std::vector<std::vector<std::uint8_t>> MakePages(
    const std::string& fontDirectory = kPageFontDirectory);
// The pages encoded into the PicturePack, each record producing 64,255 bytes.
std::vector<std::uint8_t> MakePicturePack(const std::string& fontDirectory = kPageFontDirectory);

}  // namespace tidemark::tools
