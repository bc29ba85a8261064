#include "app/arena.h"

#include <gtest/gtest.h>

namespace tidemark::app {
namespace {

TEST(ArenaLayout, FixedBuffersSitAtTheirDocumentedOffsets) {
  std::uint32_t top = 0;
  // An unaligned base shows which buffers are rounded up to 16 and which follow directly.
  const ArenaLayout l = LayOutArena(0x110003, top);
  EXPECT_EQ(l.textureWindow, 0x110010u);
  EXPECT_EQ(l.sineTable, l.textureWindow + 65'536);
  EXPECT_EQ(l.divisionTable, 0x120520u);  // 0x120514 rounded up
  EXPECT_EQ(l.basePalette, l.divisionTable + 1'048'576);
  EXPECT_EQ(l.blendTable, l.basePalette + 768);  // already a multiple of 16
  EXPECT_EQ(l.borderImage, l.blendTable + 65'536);
  EXPECT_EQ(l.streakImage, l.borderImage + 64'000);
  EXPECT_EQ(l.clipVertexPool, l.streakImage + 64'000);
  EXPECT_EQ(l.depthBuckets, l.clipVertexPool + 1'728);
  EXPECT_EQ(top, l.depthBuckets + 524'288);
  EXPECT_LT(top - 0x110003, kArenaRequirement);
}

}  // namespace
}  // namespace tidemark::app
