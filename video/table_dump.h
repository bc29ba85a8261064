// The bytes of the --dump-tables files for the tables of this folder, taken from where the
// program built them: raw, little-endian, no header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "video/backgrounds.h"
#include "video/colour_tables.h"
#include "video/invitation_pages.h"
#include "video/palette.h"
#include "video/sine_table.h"

namespace tidemark::video {

struct DumpFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

struct BuiltTables {
  std::span<const std::int16_t, kSineEntries> sine;
  std::span<const std::uint8_t, kPaletteBytes> palette;
  std::span<const std::uint8_t, kFadePaletteBytes> fade;
  std::span<const std::uint8_t, kShadeTableBytes> shade;
  std::span<const std::uint8_t, kBlendTableBytes> blend;
};

// sine.bin (641 int16), palette.bin (768), fade.bin (32 x 768), shade.bin (8,192) and
// blend.bin (65,536, every entry).
std::vector<DumpFile> DumpColourTables(const BuiltTables& tables);

// border.bin and streak.bin (64,000 bytes each).
std::vector<DumpFile> DumpBackgrounds(std::span<const std::uint8_t, kBackgroundBytes> border,
                                      std::span<const std::uint8_t, kBackgroundBytes> streak);

// heightmaps.bin (the twelve smoothed height maps in page order, 64,000 bytes each) and
// pack.bin (the picture pack as embedded).
std::vector<DumpFile> DumpPages(const std::vector<std::span<const std::uint8_t>>& heightMaps,
                                std::span<const std::uint8_t> pack);

}  // namespace tidemark::video
