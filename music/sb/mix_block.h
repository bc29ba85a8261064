// MixBlock: the 24,576 bytes of conventional memory the SB player takes from DOS for the
// output ring region (8 KB) and VolumeTable (16 KB), and the ring's parameters.
#pragma once

#include <array>
#include <cstdint>

namespace tidemark::music {

inline constexpr std::uint16_t kMixBlockParagraphs = 0x600;
inline constexpr std::uint16_t kRingRegionBytes = 0x2000;
inline constexpr std::uint16_t kVolumeTableBytes = 0x4000;
inline constexpr int kVolumeRows = 64;

struct MixBlockLayout {
  std::uint16_t ringOffset;   // block offset of the ring region
  std::uint16_t tableOffset;  // block offset of VolumeTable
};

// The ring region must not cross a 64 KB physical page, the 8237's limit: a block whose
// first 0x2000 bytes would reach the next page puts the ring in its second half.
constexpr MixBlockLayout PlaceMixBlock(std::uint16_t segment) {
  if ((segment & 0x0FFF) < 0x0E00) return {0, kRingRegionBytes};
  return {0x4000, 0};
}

// VolumeTable entry of row r for the sample byte s (signed): s * (r + 1) / 128, truncated
// toward zero.
// Kept: the formula gives -1 for s = -128 in row 0, where a row of zeros would be
// expected; the table's own arithmetic makes it, and --dump-tables writes it.
constexpr std::int8_t VolumeEntry(int row, int s) {
  return static_cast<std::int8_t>(s * (row + 1) / 128);
}

// The whole table, 64 rows of 256 entries, row r at r * 256, column the sample byte.
std::array<std::uint8_t, kVolumeTableBytes> VolumeTableBytes();

// OutputRing parameters for a rate and output kind; offsets are relative to the ring start.
struct OutputRing {
  std::uint16_t BaseChunk = 0;  // one fiftieth of a second of output, in bytes
  std::uint16_t Lead = 0;       // how far the writing runs ahead of the play position
  std::uint16_t RingSize = 0;   // the DMA cycles over this many bytes
  std::uint16_t WritePos = 0;
  std::uint16_t RunEnd = 0;

  static constexpr OutputRing For(std::uint16_t rate, bool stereo) {
    const auto frames = static_cast<std::uint16_t>(rate / 50);
    OutputRing r;
    r.BaseChunk = static_cast<std::uint16_t>(stereo ? 2 * frames : frames);
    r.Lead = static_cast<std::uint16_t>(4 * r.BaseChunk);
    r.RingSize = static_cast<std::uint16_t>(stereo ? 16 * frames - 512 : 16 * frames);
    return r;
  }
};

}  // namespace tidemark::music
