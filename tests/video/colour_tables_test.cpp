/*
 * Checks the computed shade and blend tables, first entry by entry against a separate plain search
 * of the palette, then by properties that must hold at chosen entries. The suite computes both
 * tables once and the tests share them through static pointers, which works because they only read
 * them.
 */
#include "video/colour_tables.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/video/reference_search.h"

namespace tidemark::video {
namespace {

class ColourTablesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const NearestColourSearch search(BasePalette());
    // The filler makes an entry that the computation skips stand out from a genuine black, which
    // is 0.
    shade_ = new std::vector<std::uint8_t>(kShadeTableBytes, 0xEE);
    blend_ = new std::vector<std::uint8_t>(kBlendTableBytes, 0xEE);
    ComputeShadeTable(search, BasePalette(), std::span<std::uint8_t, kShadeTableBytes>(*shade_));
    ComputeBlendTable(search, BasePalette(), std::span<std::uint8_t, kBlendTableBytes>(*blend_));
  }
  static void TearDownTestSuite() {
    delete shade_;
    delete blend_;
  }
  static std::uint8_t Shade(int row, int c) { return (*shade_)[row * 256 + c]; }
  // The first colour picks the row: Blend(47, 47) reads entry 47 x 256 + 47 = 12,079.
  static std::uint8_t Blend(int a, int b) { return (*blend_)[a * 256 + b]; }

  static std::vector<std::uint8_t>* shade_;
  static std::vector<std::uint8_t>* blend_;
};
std::vector<std::uint8_t>* ColourTablesTest::shade_ = nullptr;
std::vector<std::uint8_t>* ColourTablesTest::blend_ = nullptr;

TEST_F(ColourTablesTest, EveryEntryEqualsThePlainSearch) {
  const auto shade = reference::Shade(BasePalette());
  const auto blend = reference::Blend(BasePalette());
  for (std::size_t i = 0; i < shade.size(); ++i) {
    // ASSERT stops at the first mismatch, which keeps one wrong rule from printing thousands of
    // failures.
    ASSERT_EQ((*shade_)[i], shade[i]) << "shade row " << i / 256 << " colour " << i % 256;
  }
  for (std::size_t i = 0; i < blend.size(); ++i) {
    ASSERT_EQ((*blend_)[i], blend[i]) << "blend " << i / 256 << "," << i % 256;
  }
}

TEST_F(ColourTablesTest, ShadeRowZeroIsBlackAndColourZeroRampsFromBlack) {
  for (int c = 0; c < 256; ++c) ASSERT_EQ(Shade(0, c), 0) << c;
  for (int row = 0; row <= 23; ++row) EXPECT_EQ(Shade(row, 0), 0) << row;
  // From row 23 colour 0 climbs by 7 per row through the grey ramp: (7,7,7) first.
  EXPECT_EQ(Shade(24, 0), reference::Nearest(BasePalette(), 7, 7, 7));
  // At 7 per row, row 31 is eight steps above row 23 and reaches 8 x 7 = 56, well clear of black.
  EXPECT_NE(Shade(31, 0), 0);
}

TEST_F(ColourTablesTest, BlendOfAColourWithItselfIsItsFirstIndex) {
  // Entries 47 and 255 repeat the colour of entry 15, and the lowest index wins.
  EXPECT_EQ(Blend(47, 47), 15);
  EXPECT_EQ(Blend(255, 255), 15);
  const auto palette = BasePalette();
  for (int a = 0; a < 256; ++a) {
    const Rgb c = ColourAt(palette, static_cast<std::uint8_t>(a));
    // The search needs no bound, since it ends at index a at the latest, where the colour matches
    // itself.
    int first = 0;
    while (ColourAt(palette, static_cast<std::uint8_t>(first)) != c) ++first;
    ASSERT_EQ(Blend(a, a), first) << a;
    for (int b = 0; b < 256; ++b) ASSERT_EQ(Blend(a, b), Blend(b, a)) << a << "," << b;
  }
}

}  // namespace
}  // namespace tidemark::video
