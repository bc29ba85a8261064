#include "video/nearest_colour.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/video/reference_search.h"

namespace tidemark::video {
namespace {

// Palettes with the traps a pruned search can fall into: many repeated colours, exact
// ties between different colours, colours close together and far apart.
std::array<std::uint8_t, kPaletteBytes> TrickyPalette(std::uint32_t seed) {
  std::array<std::uint8_t, kPaletteBytes> p{};
  for (int i = 0; i < 256; ++i) {
    seed = seed * 1'103'515'245u + 12'345u;
    const std::uint32_t kind = (seed >> 16) % 4;
    for (int k = 0; k < 3; ++k) {
      seed = seed * 1'103'515'245u + 12'345u;
      const std::uint32_t v = (seed >> 16) % 64;
      // Kind 0 repeats an earlier colour, 1 sits on a coarse lattice (equal distances),
      // the rest are anywhere.
      p[i * 3 + k] = static_cast<std::uint8_t>(kind == 0 && i > 0 ? p[(i / 2) * 3 + k]
                                               : kind == 1        ? v / 16 * 16 + 7
                                                                  : v);
    }
  }
  return p;
}

void ExpectSameAsPlainSearchEverywhere(std::span<const std::uint8_t, kPaletteBytes> palette) {
  const NearestColourSearch search(palette);
  for (int r = 0; r < 64; ++r) {
    for (int g = 0; g < 64; ++g) {
      for (int b = 0; b < 64; ++b) {
        const Rgb t{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                    static_cast<std::uint8_t>(b)};
        const std::uint8_t expected = reference::Nearest(palette, r, g, b);
        ASSERT_EQ(search.Find(t), expected) << r << "," << g << "," << b;
        ASSERT_EQ(NearestColour(palette, t), expected) << r << "," << g << "," << b;
      }
    }
  }
}

TEST(NearestColour, FirstIndexOfAnExactMatchWins) {
  const NearestColourSearch search(BasePalette());
  EXPECT_EQ(search.Find({0, 0, 0}), 0);
  EXPECT_EQ(search.Find({63, 63, 63}), 15);  // also at 47, 79, 111 and 255
  EXPECT_EQ(search.Find({0, 0, 63}), 1);     // also at 37
  EXPECT_EQ(search.Find({63, 63, 21}), 14);  // also at 223
  EXPECT_EQ(search.Find({1, 0, 0}), 113);    // 167 has the same colour later
}

TEST(NearestColour, FastSearchAgreesWithPlainSearchOverTheWholeCube) {
  ExpectSameAsPlainSearchEverywhere(BasePalette());
}

TEST(NearestColour, FastSearchAgreesOnPalettesFullOfTiesAndRepeats) {
  for (const std::uint32_t seed : {1u, 2u, 77u}) {
    SCOPED_TRACE(seed);
    ExpectSameAsPlainSearchEverywhere(TrickyPalette(seed));
  }
}

TEST(NearestColour, ATieAtTheFarCornerOfACellKeepsTheFirstIndex) {
  // (7,7,7) is the corner of the cell 0-7 on every axis: 147 from (0,0,0), which bounds the
  // cell, and exactly 147 from (14,14,14) outside it, which comes first and must win.
  std::array<std::uint8_t, kPaletteBytes> p;
  p.fill(63);
  for (int k = 0; k < 3; ++k) {
    p[k] = 14;
    p[3 + k] = 0;
  }
  EXPECT_EQ(NearestColourSearch(p).Find({7, 7, 7}), 0);
  ExpectSameAsPlainSearchEverywhere(p);
}

TEST(NearestColour, TargetsOutsideTheColourRangeStillGetThePlainAnswer) {
  const NearestColourSearch search(BasePalette());
  for (const Rgb t : {Rgb{64, 0, 0}, Rgb{255, 255, 255}, Rgb{0, 200, 10}}) {
    EXPECT_EQ(search.Find(t), reference::Nearest(BasePalette(), t.r, t.g, t.b));
  }
}

}  // namespace
}  // namespace tidemark::video
