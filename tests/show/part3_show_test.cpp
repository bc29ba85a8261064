// Part 3 from the command line: a whole pass of the text in the log, the part's tables in
// --dump-tables, and text and shapes inside the window over the border image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "data/assets.h"
#include "part3/flat_shapes.h"
#include "tests/show/run_tidemark.h"

namespace tidemark {
namespace {

using testing::FreshDir;
using testing::ReadFile;
using testing::RunTidemark;

std::string Bytes(std::span<const std::uint8_t> s) {
  return std::string(s.begin(), s.end());
}

TEST(ShowPart3, APassOfTheTextAndAFreshStartTablesDumpedTextAndShapesInTheWindowOnly) {
  const auto dir = FreshDir("part3");
  const auto r = RunTidemark(dir, {"--headless", "--card", "silent", "--until", "31700", "--log",
                                   "log.txt", "--dump-tables", "t", "--shot", "5000:s.raw"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(dir / "t" / "font.bin"), Bytes(data::kGlyphFont));
  EXPECT_EQ(ReadFile(dir / "t" / "text.bin"), Bytes(data::kPageText));
  EXPECT_EQ(ReadFile(dir / "t" / "shapes.bin"), Bytes(part3::ShapeTable()));

  // Part 3 starts at timeline tick 3105, so the run shows one whole pass of the text: the
  // 33 pages of text, the three empty ones of 201 ticks each (the end marker's the last),
  // then the first page again, shown as long as the first time.
  const std::string log = ReadFile(dir / "log.txt");
  std::vector<long> ticks, bytes;
  const std::string turn = "part 3 page turn at tick ";
  for (std::size_t at = log.find(turn); at != std::string::npos; at = log.find(turn, at + 1)) {
    long tick = 0, byte = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at + turn.size(), "%ld: page at byte %ld", &tick, &byte),
              2);
    ticks.push_back(tick);
    bytes.push_back(byte);
  }
  ASSERT_EQ(ticks.size(), 37u) << log;
  for (std::size_t i = 1; i < 33; ++i) EXPECT_GT(ticks[i] - ticks[i - 1], 400) << i;
  for (std::size_t i = 33; i < 36; ++i) EXPECT_EQ(ticks[i] - ticks[i - 1], 201) << i;
  EXPECT_EQ(bytes[35], 0);
  EXPECT_EQ(bytes[36], bytes[0]);
  EXPECT_NEAR(ticks[36] - ticks[35], ticks[0], 1);

  const std::string shot = ReadFile(dir / "s.raw");
  const std::string border = ReadFile(dir / "t" / "border.bin");
  ASSERT_GE(shot.size(), 64'000u);
  ASSERT_EQ(border.size(), 64'000u);
  int changed = 0, glyph = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int at = y * 320 + x;
      if (x < 31 || y >= 175) {
        ASSERT_EQ(shot[at], border[at]) << "outside the window at " << x << "," << y;
        continue;
      }
      changed += shot[at] != border[at];
      // The brightest glyph shades, where no shape lies over them.
      glyph += shot[at] == 11 || shot[at] == 105;
    }
  }
  EXPECT_GT(changed, 5000);
  EXPECT_GT(glyph, 50);
}

}  // namespace
}  // namespace tidemark
