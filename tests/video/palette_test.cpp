/*
 * Checks the base palette against stated entries, then the 32 fade palettes built from it. Colours
 * are stored as red, green and blue bytes for each index, with channels from 0 to 63. The fade
 * steps run from black at 0, through the base palette at 16, towards white at 31, and the fixture
 * builds them afresh for each test.
 */
#include "video/palette.h"

#include <gtest/gtest.h>

#include <vector>

namespace tidemark::video {
namespace {

TEST(BasePalette, RampEndsAndTextColours) {
  const auto p = BasePalette();
  const std::pair<int, Rgb> stated[] = {
      {0, {0, 0, 0}},    {1, {0, 0, 63}},     {6, {42, 21, 0}},    {15, {63, 63, 63}},
      {37, {0, 0, 63}},  {47, {63, 63, 63}},  {71, {0, 63, 0}},    {104, {0, 42, 42}},
      {143, {63, 0, 0}}, {166, {63, 0, 63}},  {167, {1, 0, 0}},    {223, {63, 63, 21}},
      {224, {0, 0, 0}},  {240, {33, 33, 33}}, {255, {63, 63, 63}},
  };
  for (const auto& [index, colour] : stated) {
    const Rgb c = ColourAt(p, static_cast<std::uint8_t>(index));
    EXPECT_EQ(c, colour) << "index " << index << " is " << int(c.r) << "," << int(c.g) << ","
                         << int(c.b);
  }
  for (const std::uint8_t channel : p) ASSERT_LE(channel, 63);
}

class FadePalettesTest : public ::testing::Test {
 protected:
  // The fill of 0xAA is above 63, so a checked byte that the build left unwritten fails its
  // comparison.
  FadePalettesTest() : fade(kFadePaletteBytes, 0xAA) {
    BuildFadePalettes(BasePalette(), std::span<std::uint8_t, kFadePaletteBytes>(fade));
  }
  std::uint8_t At(int step, int byte) const { return fade[step * kPaletteBytes + byte]; }
  std::vector<std::uint8_t> fade;
};

TEST_F(FadePalettesTest, BlackBaseAndNearWhite) {
  const auto base = BasePalette();
  for (int i = 0; i < static_cast<int>(kPaletteBytes); ++i) {
    ASSERT_EQ(At(0, i), 0) << i;
    ASSERT_EQ(At(16, i), base[i]) << i;
  }
  EXPECT_EQ(At(31, 0), 59);  // a channel of 0: (63 x 15) >> 4
  EXPECT_EQ(At(31, 15 * 3), 63);
}

// Byte 5 is the blue of index 1 and byte 3 its red. Step 24 is k = 8 past the base: (63 x 8) >> 4
// = 31.
TEST_F(FadePalettesTest, StepsBetween) {
  // Index 1 is (0, 0, 63): its blue darkens as (63 x k) >> 4, its red brightens from 0.
  const std::tuple<int, int, int> cases[] = {{1, 5, 3},  {8, 5, 31},  {15, 5, 59},
                                             {17, 3, 3}, {24, 3, 31}, {31, 3, 59}};
  for (const auto& [step, byte, value] : cases) {
    EXPECT_EQ(At(step, byte), value) << "step " << step << " byte " << byte;
  }
}

}  // namespace
}  // namespace tidemark::video
