/*
 * Compares the embedded end screen with fresh generator output, then splits the embedded bytes
 * into lines and checks their shape.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "data/assets.h"
#include "tools/end_screen_art.h"

namespace tidemark {
namespace {

TEST(EndScreen, EmbeddedBytesAreWhatTheGeneratorMakes) {
  const std::vector<std::uint8_t> made = tools::MakeEndScreenArt();
  ASSERT_EQ(made.size(), tools::kEndScreenBytes);
  EXPECT_TRUE(
      std::equal(made.begin(), made.end(), data::kEndScreen.begin(), data::kEndScreen.end()));
}

TEST(EndScreen, ThreeEmptyLinesThenTwelveLinesOfBlockArtEndedByLfCr) {
  const auto& art = data::kEndScreen;
  // Starts with one open line and opens another after each LF CR, so art that ends in LF CR leaves
  // an empty last entry. That entry is checked and dropped before the count: 3 empty lines and 12
  // of art make 15.
  std::vector<std::vector<std::uint8_t>> lines(1);
  for (std::size_t i = 0; i < art.size(); ++i) {
    if (art[i] == 0x0A) {
      ASSERT_LT(i + 1, art.size());
      ASSERT_EQ(art[i + 1], 0x0D) << "LF not followed by CR at " << i;
      ++i;
      lines.emplace_back();
    } else {
      lines.back().push_back(art[i]);
    }
  }
  ASSERT_TRUE(lines.back().empty()) << "the last line must end with LF CR";
  lines.pop_back();
  ASSERT_EQ(lines.size(), 15u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(lines[i].empty());
  const std::vector<std::uint8_t> allowed = {' ', 0xDB, 0xDC, 0xDF, 0xDD, 0xDE};
  for (std::size_t i = 3; i < lines.size(); ++i) {
    EXPECT_FALSE(lines[i].empty());
    // A full row of an 80-column text screen still passes.
    EXPECT_LE(lines[i].size(), 80u);
    for (std::uint8_t c : lines[i]) {
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), c), allowed.end()) << int(c);
    }
  }
}

}  // namespace
}  // namespace tidemark
