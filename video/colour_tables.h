// ShadeTable (a colour at 32 brightness rows) and BlendTable (two colours mixed half and
// half): one nearest-colour search per entry, cached in the files "C" and "B".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/machine/machine_interface.h"
#include "video/nearest_colour.h"
#include "video/palette.h"

namespace tidemark::video {

inline constexpr std::size_t kShadeRows = 32;
inline constexpr std::size_t kShadeTableBytes = kShadeRows * 256;
inline constexpr std::size_t kBlendTableBytes = 65'536;
// The "B" file leaves out entry (255, 255): a DOS read or write moves at most 65,535 bytes.
inline constexpr std::uint16_t kBlendFileBytes = 65'535;
// The ShadeTable block is 64 KB; past the table it holds the cache file names.
inline constexpr std::uint16_t kShadeBlockNameArea = kShadeTableBytes;

// Entry (row, c) at row * 256 + c.
void ComputeShadeTable(const NearestColourSearch& search,
                       std::span<const std::uint8_t, kPaletteBytes> palette,
                       std::span<std::uint8_t, kShadeTableBytes> shade);
// Entry (a, b) at a * 256 + b.
std::uint8_t BlendEntry(const NearestColourSearch& search,
                        std::span<const std::uint8_t, kPaletteBytes> palette, std::uint8_t a,
                        std::uint8_t b);
void ComputeBlendTable(const NearestColourSearch& search,
                       std::span<const std::uint8_t, kPaletteBytes> palette,
                       std::span<std::uint8_t, kBlendTableBytes> blend);

// Where start-up step 18 finds its buffers.
struct ColourTableBuffers {
  std::span<std::uint8_t, kPaletteBytes> paletteCopy;    // in the arena
  std::span<std::uint8_t, kBlendTableBytes> blendTable;  // in the arena
  // Conventional memory, which DOS reads and writes: the 64 KB ShadeTable block and the
  // 65,536-byte FrameBuffer, each at offset 0 of its segment.
  platform::FarPtr shadeBlock;
  platform::FarPtr frameBuffer;
};

// Step 18: the palette copy, then ShadeTable from "C" or computed, then BlendTable from
// "B" or computed. Files are taken only when their size is exact, and written whole.
void BuildColourTables(platform::MachineInterface& m, const ColourTableBuffers& buffers);

}  // namespace tidemark::video
