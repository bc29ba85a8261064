/*
 * Checks the embedded picture pack against the generator, then decodes every record and compares
 * it with the page it was made from. The pages themselves are checked too: each holds pixels up to
 * kHeightTableOffset and, from there on, a table of heights indexed by colour.
 */
#include "tools/page_art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "data/assets.h"
#include "video/picture_pack.h"

namespace tidemark::tools {
namespace {

TEST(PicturePack, EmbeddedBytesAreWhatTheGeneratorMakes) {
  const std::vector<std::uint8_t> made = MakePicturePack();
  EXPECT_TRUE(
      std::equal(made.begin(), made.end(), data::kPicturePack.begin(), data::kPicturePack.end()))
      << "rerun make_data data/ (" << made.size() << " bytes made, " << data::kPicturePack.size()
      << " embedded)";
}

TEST(PicturePack, EveryRecordDecodesToItsPageAndIsCompact) {
  const auto pages = MakePages();
  // Comes before the loop because pages[i] is indexed up to kPageCount.
  ASSERT_EQ(pages.size(), video::kPageCount);
  std::vector<std::uint8_t> out(video::kDecodedPictureBytes + video::kDecodeSpareBytes);
  for (std::size_t i = 0; i < video::kPageCount; ++i) {
    const auto record = video::LocateRecord(data::kPicturePack, i);
    EXPECT_GE(record.size(), 10'000u) << "page " << i;
    EXPECT_LE(record.size(), 14'000u) << "page " << i;
    const video::DecodeResult r = video::DecodePicture(record, out);
    EXPECT_TRUE(r.complete) << "page " << i;
    // A record yields one byte less than the full picture. The buffer is reused for all pages, so
    // the comparison below stops at r.produced and leaves out bytes that this record did not
    // write.
    EXPECT_EQ(r.produced, video::kDecodedPictureBytes - 1) << "page " << i;
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + r.produced, pages[i].begin())) << i;
  }
}

TEST(Pages, FlatColoursOnAGreyPageWithRaisedShapes) {
  for (const auto& page : MakePages()) {
    // The distinct pixel colours of the page, without the height table; the grey 250 counts as one
    // of the 2 to 38.
    const std::set<std::uint8_t> used(page.begin(), page.begin() + video::kHeightTableOffset);
    EXPECT_GE(used.size(), 2u);
    EXPECT_LE(used.size(), 38u);
    EXPECT_FALSE(used.count(255));
    EXPECT_GT(std::count(page.begin(), page.begin() + video::kHeightTableOffset, 250), 32'000)
        << "the light grey page covers most of it";
    const std::uint8_t* heights = page.data() + video::kHeightTableOffset;
    EXPECT_EQ(heights[250], 0);
    // Only colours that occur in the pixels need a height: 250 is the ground at 0, and the others
    // must stand at 50 or more.
    for (const std::uint8_t c : used) {
      EXPECT_TRUE(c == 250 || heights[c] >= 50) << "colour " << int(c) << " lies flat";
    }
  }
}

}  // namespace
}  // namespace tidemark::tools
