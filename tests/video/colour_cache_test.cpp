/*
 * Runs BuildColourTables on a test machine whose DOS file calls are served from a map, then
 * compares the tables in memory and the files left behind with tables computed directly. A test
 * first sets up files or faults in `dos`, then calls Build, because the build does its file work
 * within that call. The shade table is read back from machine memory, while the palette and the
 * blend table are written straight into the fixture's vectors. File "C" holds the shade table and
 * "B" the blend table cut to kBlendFileBytes.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/machine/machine.h"
#include "tests/support/fake_host.h"
#include "tests/video/fake_dos_files.h"
#include "video/colour_tables.h"

namespace tidemark::video {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Byte i is i * 7 + seed modulo 256, so seed 1 gives 1, 8, 15 and seed 2 gives 2, 9, 16.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return b;
}

// A table as its computation makes it, computed once for all tests.
template <std::size_t N, auto Compute>
const Bytes& Computed() {
  // Each instantiation has its own static, so shade and blend are each computed on first use and
  // the returned reference stays valid.
  static const Bytes t = [] {
    Bytes b(N);
    Compute(NearestColourSearch(BasePalette()), BasePalette(), std::span<std::uint8_t, N>(b));
    return b;
  }();
  return t;
}

const Bytes& ComputedShade() {
  return Computed<kShadeTableBytes, ComputeShadeTable>();
}
const Bytes& ComputedBlend() {
  return Computed<kBlendTableBytes, ComputeBlendTable>();
}

// n must not exceed b.size(), as the range is not checked.
Bytes Head(const Bytes& b, std::size_t n) {
  return {b.begin(), b.begin() + n};
}

class ColourCacheTest : public ::testing::Test {
 protected:
  // The spans have a fixed extent, so palette and blend must keep exactly kPaletteBytes and
  // kBlendTableBytes whenever this runs.
  void Build() {
    BuildColourTables(
        m, {std::span<std::uint8_t, kPaletteBytes>(palette),
            std::span<std::uint8_t, kBlendTableBytes>(blend), kShadeBlock, kFrameBuffer});
  }
  Bytes Shade() {
    const auto s = m.memory().Bytes(kShadeBlock.Linear(), kShadeTableBytes);
    return {s.begin(), s.end()};
  }
  void ExpectComputedTablesAndFiles() {
    EXPECT_EQ(Shade(), ComputedShade());
    EXPECT_EQ(blend, ComputedBlend());
    EXPECT_EQ(dos.files["C"], ComputedShade());
    EXPECT_EQ(dos.files["B"], Head(ComputedBlend(), kBlendFileBytes));
    EXPECT_EQ(dos.files.size(), 2u) << "a temporary file was left behind";
  }

  // Offset comes first, then segment: this is linear 0x2000 * 16 = 0x20000.
  static constexpr platform::FarPtr kShadeBlock{0, 0x2000};
  static constexpr platform::FarPtr kFrameBuffer{0, 0x3000};
  testing::FakeHost host;
  platform::Machine m{host, platform::CpuModel::k386, 0};
  // Takes over INT 21h of m, so it must be declared after m.
  testing::FakeDosFiles dos{m};
  Bytes palette = Bytes(kPaletteBytes);
  // The filler is not zero, so bytes the build fails to write differ from a zeroed table.
  Bytes blend = Bytes(kBlendTableBytes, 0xEE);
};

TEST_F(ColourCacheTest, MissingFilesAreComputedAndWritten) {
  Build();
  EXPECT_EQ(palette, Bytes(BasePalette().begin(), BasePalette().end()));
  ExpectComputedTablesAndFiles();
}

TEST_F(ColourCacheTest, FilesOfTheRightSizeAreTrustedAsTheyCome) {
  dos.files["C"] = Pattern(kShadeTableBytes, 1);
  dos.files["B"] = Pattern(kBlendFileBytes, 2);
  Build();
  EXPECT_EQ(Shade(), dos.files["C"]);
  EXPECT_EQ(Head(blend, kBlendFileBytes), dos.files["B"]);
  // Index 255 * 256 + 255. The filler was 0xEE, so the build itself must have stored this 15.
  EXPECT_EQ(blend[65'535], 15);  // (255, 255) is not in the file
  EXPECT_EQ(dos.files.size(), 2u);
  // AH 3Ch creates a file. Rewriting the same bytes would leave the map unchanged, so only the
  // call log can show it.
  for (const std::uint8_t f : dos.functions) EXPECT_NE(f, 0x3C) << "a trusted file was rewritten";
}

TEST_F(ColourCacheTest, RecalculationWritesIdenticalBytes) {
  Build();
  // A copy, as the map is emptied next so that the second build finds nothing to load.
  const auto first = dos.files;
  dos.files.clear();
  blend.assign(kBlendTableBytes, 0);
  Build();
  EXPECT_EQ(dos.files, first);
}

struct WrongSize {
  const char* name;
  std::size_t size;
};

class ColourCacheWrongSizeTest : public ColourCacheTest,
                                 public ::testing::WithParamInterface<WrongSize> {};

TEST_P(ColourCacheWrongSizeTest, IsRecalculatedAndReplaced) {
  // Both files start out right and one is then replaced, so each case has a bad file beside a good
  // one.
  dos.files["C"] = ComputedShade();
  dos.files["B"] = Head(ComputedBlend(), kBlendFileBytes);
  dos.files[GetParam().name] = Pattern(GetParam().size, 3);
  Build();
  ExpectComputedTablesAndFiles();
}

INSTANTIATE_TEST_SUITE_P(ShortAndLong, ColourCacheWrongSizeTest,
                         ::testing::Values(WrongSize{"C", 0}, WrongSize{"C", 100},
                                           WrongSize{"C", 8'193}, WrongSize{"B", 1'000},
                                           WrongSize{"B", 65'534}, WrongSize{"B", 65'536}));

TEST_F(ColourCacheTest, UncreatableFilesCostOnlyTheSaving) {
  // The fake consults this list only on create, not on rename, so the temporary names have to be
  // listed too.
  dos.uncreatable = {"C", "B", "C.TMP", "B.TMP"};
  Build();
  EXPECT_EQ(Shade(), ComputedShade());
  EXPECT_EQ(blend, ComputedBlend());
  EXPECT_TRUE(dos.files.empty());
}

TEST_F(ColourCacheTest, AShortWriteLeavesNoFileBehind) {
  // The limit holds for each call. A longer write returns 4,096 in AX with carry clear, so the
  // short count is the only sign of failure.
  dos.writeLimit = 4'096;  // the disk fills up
  Build();
  EXPECT_EQ(Shade(), ComputedShade());
  EXPECT_EQ(blend, ComputedBlend());
  EXPECT_TRUE(dos.files.empty());
}

TEST_F(ColourCacheTest, ALeftoverTemporaryFileIsOverwritten) {
  // Longer than the finished file, so old bytes would remain at the end if creating did not
  // truncate.
  dos.files["B.TMP"] = Pattern(70'000, 4);
  Build();
  ExpectComputedTablesAndFiles();
}

}  // namespace
}  // namespace tidemark::video
