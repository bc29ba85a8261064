/*
 * Checks how colour tables, backgrounds and pages are turned into named byte files. The tests read
 * the results by position, so the order of the files is checked along with their names and their
 * sizes or contents.
 */
#include "video/table_dump.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tidemark::video {
namespace {

TEST(DumpColourTables, FileNamesSizesAndLittleEndianSine) {
  std::array<std::int16_t, kSineEntries> sine;
  BuildSineTable(sine);
  std::vector<std::uint8_t> fade(kFadePaletteBytes, 1), shade(kShadeTableBytes, 2),
      blend(kBlendTableBytes, 3);
  // Differs from the fill of 3, so the check at the end can tell the table's own last byte from
  // the rest.
  blend.back() = 15;
  const auto files =
      DumpColourTables({sine, BasePalette(), std::span<const std::uint8_t, kFadePaletteBytes>(fade),
                        std::span<const std::uint8_t, kShadeTableBytes>(shade),
                        std::span<const std::uint8_t, kBlendTableBytes>(blend)});
  // The sizes follow from the tables: 641 sine entries of 2 bytes, 32 fade palettes of 768 bytes,
  // 32 shade rows of 256 and 256 x 256 blends.
  const std::pair<const char*, std::size_t> expected[] = {{"sine.bin", 1'282},
                                                          {"palette.bin", 768},
                                                          {"fade.bin", 24'576},
                                                          {"shade.bin", 8'192},
                                                          {"blend.bin", 65'536}};
  // A wrong count must stop the test here, since the loop and the checks below index into the
  // list.
  ASSERT_EQ(files.size(), std::size(expected));
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i].name, expected[i].first);
    EXPECT_EQ(files[i].bytes.size(), expected[i].second) << files[i].name;
  }
  const auto& s = files[0].bytes;
  EXPECT_EQ(s[2], 242);  // T[1] = 242 = 0x00F2
  EXPECT_EQ(s[3], 0x00);
  EXPECT_EQ(s[384 * 2], 0x83);  // T[384] = -15,741 = 0xC283
  EXPECT_EQ(s[384 * 2 + 1], 0xC2);
  EXPECT_EQ(files[1].bytes[45], 63);  // index 15 is white
  EXPECT_EQ(files[4].bytes.back(), 15);
}

TEST(DumpBackgrounds, BorderThenStreak) {
  const std::vector<std::uint8_t> border(kBackgroundBytes, 1), streak(kBackgroundBytes, 2);
  const auto files = DumpBackgrounds(std::span<const std::uint8_t, kBackgroundBytes>(border),
                                     std::span<const std::uint8_t, kBackgroundBytes>(streak));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "border.bin");
  EXPECT_EQ(files[0].bytes, border);
  EXPECT_EQ(files[1].name, "streak.bin");
  EXPECT_EQ(files[1].bytes, streak);
}

TEST(DumpPages, HeightMapsInPageOrderThenThePack) {
  const std::vector<std::uint8_t> a(kHeightMapBytes, 1), b(kHeightMapBytes, 2), pack = {9, 8, 7};
  const auto files = DumpPages({a, b}, pack);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "heightmaps.bin");
  ASSERT_EQ(files[0].bytes.size(), 2 * kHeightMapBytes);
  // These two bytes lie on either side of the join: the last of the first page, then the first of
  // the second, with no gap or header between.
  EXPECT_EQ(files[0].bytes[kHeightMapBytes - 1], 1);
  EXPECT_EQ(files[0].bytes[kHeightMapBytes], 2);
  EXPECT_EQ(files[1].name, "pack.bin");
  EXPECT_EQ(files[1].bytes, pack);
}

}  // namespace
}  // namespace tidemark::video
