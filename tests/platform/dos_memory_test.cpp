/*
 * Exercises a DOS-style memory allocator whose block headers live in emulated memory, one
 * paragraph of 16 bytes in front of each block. The tests allocate, free and resize through
 * DosMemory, then look either at its block list or at the raw header bytes: signature at offset 0,
 * owner at 1, size in paragraphs at 3. A parameterised group damages one header and expects
 * allocating, freeing and resizing to refuse the chain.
 */
#include "platform/services/dos_memory.h"

#include <gtest/gtest.h>

namespace tidemark::platform {
namespace {

constexpr std::uint16_t kFirstMcb = 0x0100;
// The first header takes one paragraph of the range, hence the extra 1.
constexpr std::uint16_t kAll = DosMemory::kEndSegment - kFirstMcb - 1;  // paragraphs at start
constexpr std::uint16_t kOwner = 0x0200;

class DosMemoryTest : public ::testing::Test {
 protected:
  // A failed allocation is reported but the test goes on, and the result is then the largest free
  // size and no segment.
  std::uint16_t Take(std::uint16_t paragraphs) {
    const DosResult r = blocks.Allocate(kOwner, paragraphs);
    EXPECT_TRUE(r.ok()) << paragraphs;
    return static_cast<std::uint16_t>(r.value);
  }

  // Must stay ahead of blocks, whose constructor already writes the first header into it.
  PhysicalMemory memory{0};
  DosMemory blocks{memory, kFirstMcb};
};

TEST_F(DosMemoryTest, FreshChainIsOneFreeLastBlockUpToTheVideoWindow) {
  EXPECT_EQ(memory.Read8(kFirstMcb * 16u), 'Z');
  EXPECT_EQ(blocks.Blocks(), (std::vector<DosMemory::Block>{{kFirstMcb + 1, kAll, 0}}));
}

TEST_F(DosMemoryTest, AllocationsAreFirstFitWithHeadersBetween) {
  const std::uint16_t a = Take(0x100);
  const std::uint16_t b = Take(0x20);
  EXPECT_EQ(a, kFirstMcb + 1);
  EXPECT_EQ(b, a + 0x100 + 1);
  EXPECT_EQ(memory.Read8((a - 1) * 16u), 'M');
  EXPECT_EQ(memory.Read16((a - 1) * 16u + 1), kOwner);
  EXPECT_EQ(memory.Read16((a - 1) * 16u + 3), 0x100);
  // The tail loses 0x100 + 0x20 paragraphs and two headers, 0x122 in all, and starts one header
  // after the end of b.
  EXPECT_EQ(blocks.Blocks().back(),
            (DosMemory::Block{static_cast<std::uint16_t>(b + 0x21), kAll - 0x122, 0}));
}

TEST_F(DosMemoryTest, FailedAllocationReportsTheLargestFreeBlock) {
  const std::uint16_t a = Take(0x1000);
  Take(0x10);
  ASSERT_EQ(blocks.Free(a), DosError::kNone);
  // Free now: 0x1000 at the start and the tail behind the second block.
  const std::uint16_t tail = kAll - 0x1000 - 1 - 0x10 - 1;
  // 0xFFFF is more than the chain can hold, so the call serves as a query for the largest block.
  const DosResult r = blocks.Allocate(kOwner, 0xFFFF);
  EXPECT_EQ(r.error, DosError::kInsufficientMemory);
  EXPECT_EQ(r.value, tail);
  EXPECT_EQ(Take(tail), a + 0x1000 + 1 + 0x10 + 1);  // exactly the largest fits
  const DosResult none = blocks.Allocate(kOwner, 0x1001);
  EXPECT_EQ(none.error, DosError::kInsufficientMemory);
  EXPECT_EQ(none.value, 0x1000);
}

TEST_F(DosMemoryTest, AdjacentFreedBlocksJoinForALargerAllocation) {
  const std::uint16_t a = Take(0x10);
  Take(0x10);
  Take(0x10);  // keeps the first two apart from the tail
  const std::uint16_t b = static_cast<std::uint16_t>(a + 0x11);
  ASSERT_EQ(blocks.Free(a), DosError::kNone);
  ASSERT_EQ(blocks.Free(b), DosError::kNone);
  EXPECT_EQ(Take(0x21), a);  // both blocks and the header between them
}

TEST_F(DosMemoryTest, ShrinkGivesTheRestBackAndGrowTakesItAgain) {
  const std::uint16_t a = Take(0x800);
  const std::uint16_t b = Take(0x10);
  ASSERT_TRUE(blocks.Resize(a, 0x100).ok());
  // Cutting 0x800 to 0x100 frees 0x700 paragraphs, of which one becomes the new header, leaving
  // 0x6FF.
  EXPECT_EQ(Take(0x6FF), a + 0x101);  // the whole freed tail, its header included
  ASSERT_EQ(blocks.Free(a + 0x101), DosError::kNone);
  ASSERT_TRUE(blocks.Resize(a, 0x800).ok());
  EXPECT_EQ(blocks.Blocks()[1], (DosMemory::Block{b, 0x10, kOwner}));
}

TEST_F(DosMemoryTest, GrowPastAnOwnedNeighbourFailsWithTheLargestPossibleSize) {
  const std::uint16_t a = Take(0x100);
  const std::uint16_t b = Take(0x40);
  Take(0x10);
  ASSERT_EQ(blocks.Free(b), DosError::kNone);
  const DosResult r = blocks.Resize(a, 0x200);
  EXPECT_EQ(r.error, DosError::kInsufficientMemory);
  EXPECT_EQ(r.value, 0x100 + 1 + 0x40);
  EXPECT_TRUE(blocks.Resize(a, 0x141).ok());  // exactly that size fits
}

TEST_F(DosMemoryTest, LastBlockGrowsToTheTopOfMemoryAndNoFurther) {
  const std::uint16_t a = Take(0x10);
  const DosResult r = blocks.Resize(a, 0xFFFF);
  EXPECT_EQ(r.error, DosError::kInsufficientMemory);
  EXPECT_EQ(r.value, kAll);
  EXPECT_TRUE(blocks.Resize(a, kAll).ok());
  // Even a block of no paragraphs needs a header, and no free block is left.
  EXPECT_EQ(blocks.Allocate(kOwner, 0).error, DosError::kInsufficientMemory);
}

TEST_F(DosMemoryTest, SegmentsThatStartNoBlockAreRefused) {
  const std::uint16_t a = Take(0x10);
  // 0x0050 lies below the first header, a + 1 inside the block, and a - 1 is the header itself.
  for (const std::uint16_t segment :
       {std::uint16_t{0x0050}, std::uint16_t(a + 1), std::uint16_t(a - 1), std::uint16_t{0xB800}}) {
    EXPECT_EQ(blocks.Free(segment), DosError::kInvalidBlock) << std::hex << segment;
    EXPECT_EQ(blocks.Resize(segment, 1).error, DosError::kInvalidBlock) << std::hex << segment;
  }
}

struct Corruption {
  const char* name;
  std::uint32_t offset;  // inside the second header
  std::uint16_t value;
  bool word;
};

class DosMemoryCorruptionTest : public DosMemoryTest,
                                public ::testing::WithParamInterface<Corruption> {};

TEST_P(DosMemoryCorruptionTest, BrokenChainIsReportedNotFollowed) {
  const std::uint16_t a = Take(0x10);
  const std::uint16_t b = Take(0x10);
  const std::uint32_t header = (b - 1) * 16u + GetParam().offset;
  if (GetParam().word) {
    memory.Write16(header, GetParam().value);
  } else {
    memory.Write8(header, static_cast<std::uint8_t>(GetParam().value));
  }
  EXPECT_EQ(blocks.Allocate(kOwner, 0x100).error, DosError::kChainDestroyed);
  EXPECT_EQ(blocks.Free(b), DosError::kChainDestroyed);
  // The header of a is intact, yet the damage in the one after it is enough to refuse the call.
  EXPECT_EQ(blocks.Resize(a, 0x20).error, DosError::kChainDestroyed);
  EXPECT_TRUE(blocks.Blocks().empty());
}

// b starts at kFirstMcb + 0x12, so the last value makes its block end exactly at the top while its
// signature still says that another block follows. The names become part of the test names, where
// gtest accepts letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Headers, DosMemoryCorruptionTest,
                         ::testing::Values(Corruption{"Signature", 0, 'X', false},
                                           Corruption{"SizePastTopOfMemory", 3, 0xFFFF, true},
                                           Corruption{"MiddleBlockEndsAtTop", 3,
                                                      DosMemory::kEndSegment - kFirstMcb - 0x12,
                                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidemark::platform
