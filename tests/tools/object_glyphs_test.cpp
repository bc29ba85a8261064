/*
 * Checks the embedded object table against the generator, the outlines against fixed point counts
 * and a coordinate range, and the triangulation checker against one good and four bad splittings
 * of a small shape.
 */
#include "tools/object_glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/assets.h"

namespace tidemark::tools {
namespace {

TEST(ObjectGlyphs, EmbeddedTableIsWhatTheGeneratorMakes) {
  const std::vector<std::uint8_t> made = MakeObjectTable();
  EXPECT_TRUE(
      std::equal(made.begin(), made.end(), data::kObjectTable.begin(), data::kObjectTable.end()));
}

TEST(ObjectGlyphs, OutlinesHaveTheirPointCountsInsideTheRange) {
  const auto outlines = ObjectOutlines();
  ASSERT_EQ(outlines.size(), 3u);
  EXPECT_EQ(outlines[0].size(), 33u);
  EXPECT_EQ(outlines[1].size(), 35u);
  EXPECT_EQ(outlines[2].size(), 39u);
  for (const auto& outline : outlines) {
    for (const GlyphPoint& p : outline) {
      // The smaller coordinate tests the lower limit for both axes, and the larger one the upper
      // limit.
      EXPECT_GE(std::min(p.x, p.y), -76);
      EXPECT_LE(std::max(p.x, p.y), 68);
    }
  }
}

TEST(ObjectGlyphs, TriangulationCheckCatchesGapsOverlapsAndTurnedTriangles) {
  // An L of six points, counter-clockwise.
  const std::vector<GlyphPoint> l = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
  std::string problem;
  // The fan from point 0 has areas 100, 50, 100 and 150, which add up to the L's 400.
  EXPECT_TRUE(IsTriangulation(l, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}, problem)) << problem;
  const struct {
    const char* name;
    std::vector<std::array<int, 3>> triangles;
  } bad[] = {
      {"a triangle missing", {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
      {"overlapping", {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 1, 4}}},
      {"turned over", {{0, 2, 1}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}},
      {"across the notch", {{0, 1, 5}, {1, 4, 5}, {1, 2, 4}, {2, 3, 4}}},
  };
  // Across the notch, the signed areas 300, 150, 50 and -100 also add up to 400, so a checker that
  // only summed them would accept it. The clockwise triangle {2, 3, 4} gives it away.
  for (const auto& b : bad) EXPECT_FALSE(IsTriangulation(l, b.triangles, problem)) << b.name;
}

}  // namespace
}  // namespace tidemark::tools
