// Part 3 from the command line: the page turns in the log, the part's tables in
// --dump-tables, and text and shapes inside the window over the border image.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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

TEST(ShowPart3, PageTurnsLoggedTablesDumpedTextAndShapesInsideTheWindowOnly) {
  const auto dir = FreshDir("part3");
  const auto r = RunTidemark(dir, {"--headless", "--card", "silent", "--until", "5000", "--log",
                                   "log.txt", "--dump-tables", "t", "--shot", "5000:s.raw"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(dir / "t" / "font.bin"), Bytes(data::kGlyphFont));
  EXPECT_EQ(ReadFile(dir / "t" / "text.bin"), Bytes(data::kPageText));
  EXPECT_EQ(ReadFile(dir / "t" / "shapes.bin"), Bytes(part3::ShapeTable()));

  // Part 3 starts at timeline tick 3105: 1,895 ticks of it show at least two page turns,
  // each after the last at more than 200 ticks.
  const std::string log = ReadFile(dir / "log.txt");
  // (No std::regex: GCC 12 warns inside it under the sanitizers.)
  const std::string turn = "part 3 page turn at tick ";
  std::vector<long> ticks;
  for (auto at = log.find(turn); at != std::string::npos; at = log.find(turn, at + 1)) {
    ticks.push_back(std::stol(log.substr(at + turn.size())));
  }
  ASSERT_GE(ticks.size(), 2u) << log;
  EXPECT_GT(ticks[0], 400);
  for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_GT(ticks[i] - ticks[i - 1], 400);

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
