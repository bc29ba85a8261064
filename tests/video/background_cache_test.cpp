/*
 * Tests how the two background images are generated, cached in the files "1" and "2", and read
 * back. Reference() runs the generators directly and supplies the expected bytes; the fixture runs
 * BuildBackgrounds on a machine with fake DOS files and compares both memory and files with them.
 * What matters throughout is the random sequence: the streaks continue the one the border began,
 * unless the border came from its file. The last tests check the pixel values themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/machine/machine.h"
#include "tests/support/fake_host.h"
#include "tests/video/fake_dos_files.h"
#include "video/backgrounds.h"

namespace tidemark::video {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Generated {
  Bytes border, streak, streakAlone;
};

Bytes Head(const Bytes& b) {
  return {b.begin(), b.begin() + kBackgroundBytes};
}

// Both generators in one sequence, and the streaks from a fresh seed.
const Generated& Reference() {
  // Built once and shared by all the tests, which only read it.
  static const Generated g = [] {
    Bytes w0(kWorkImageBytes), w1(kWorkImageBytes);
    ImageRandom random;
    GenerateBorderImage(random, Image(w0), Image(w1));
    Generated r{Head(w1), {}, {}};
    // Uses the same generator object as the border, so the streaks depend on how many numbers the
    // border drew.
    GenerateStreakImage(random, Image(w0));
    r.streak = Head(w0);
    // A new object starts from the seed again, which is the state when the border did not have to
    // be generated.
    ImageRandom fresh;
    GenerateStreakImage(fresh, Image(w0));
    r.streakAlone = Head(w0);
    return r;
  }();
  return g;
}

class BackgroundCacheTest : public ::testing::Test {
 protected:
  void Build() {
    BuildBackgrounds(m, {.workImage0 = kWork0,
                         .workImage1 = kWork0 + kWorkImageBytes,
                         .borderImage = kBorder,
                         .streakImage = kStreak,
                         .frameBuffer = {0, 0x3000},
                         .nameArea = {0, 0x2000}});
  }
  Bytes At(std::uint32_t linear) {
    const auto s = m.memory().Bytes(linear, kBackgroundBytes);
    return {s.begin(), s.end()};
  }

  static constexpr std::uint32_t kWork0 = platform::PhysicalMemory::kExtendedBase;
  // The two work images, the border and the streaks lie back to back, so none overlaps another.
  static constexpr std::uint32_t kBorder = kWork0 + 2 * kWorkImageBytes;
  static constexpr std::uint32_t kStreak = kBorder + kBackgroundBytes;
  testing::FakeHost host;
  // Members are initialised in this order: the machine needs the host, and the fake files need the
  // machine.
  platform::Machine m{host, platform::CpuModel::k386, 1 << 20};
  testing::FakeDosFiles dos{m};
};

TEST_F(BackgroundCacheTest, MissingFilesAreGeneratedInOneSequenceAndWritten) {
  Build();
  EXPECT_EQ(At(kBorder), Reference().border);
  EXPECT_EQ(At(kStreak), Reference().streak);
  EXPECT_EQ(dos.files["1"], Reference().border);
  EXPECT_EQ(dos.files["2"], Reference().streak);
  EXPECT_EQ(dos.files.size(), 2u) << "a temporary file was left behind";
}

TEST_F(BackgroundCacheTest, FilesOfTheRightSizeAreUsedAsTheyCome) {
  // Two different fill values, so swapped files would show.
  const Bytes one(kBackgroundBytes, 0x11), two(kBackgroundBytes, 0x22);
  dos.files["1"] = one;
  dos.files["2"] = two;
  Build();
  EXPECT_EQ(At(kBorder), one);
  EXPECT_EQ(At(kStreak), two);
  // 0x3C is the DOS call that creates a file.
  EXPECT_EQ(std::count(dos.functions.begin(), dos.functions.end(), 0x3C), 0) << "nothing written";
}

TEST_F(BackgroundCacheTest, OnlyTheStreaksMissingStartTheSequenceAfresh) {
  dos.files["1"] = Reference().border;
  Build();
  EXPECT_EQ(At(kStreak), Reference().streakAlone);
  // Shows that the two references differ; if they were equal, the check above could not tell a
  // fresh sequence from a continued one.
  EXPECT_NE(Reference().streakAlone, Reference().streak);
  EXPECT_EQ(dos.files["2"], Reference().streakAlone);
}

TEST_F(BackgroundCacheTest, AShortFileIsRegeneratedAndAnUnwritableOneStillUsed) {
  // At 100 bytes the border file has the wrong size, so the border is generated again and the
  // streaks follow in its sequence, as when both files are missing.
  dos.files["1"] = Bytes(100, 1);
  dos.uncreatable = {"2.TMP"};
  Build();
  EXPECT_EQ(At(kBorder), Reference().border);
  EXPECT_EQ(dos.files["1"], Reference().border);
  EXPECT_EQ(At(kStreak), Reference().streak);
  // The image reached memory, but with its temporary file refused no "2" appears.
  EXPECT_FALSE(dos.files.count("2"));
}

TEST(Backgrounds, ValuesStayInTheirRamps) {
  const Generated& g = Reference();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t s = g.streak[static_cast<std::size_t>(y * 320 + x)];
      ASSERT_TRUE(s >= 16 && s <= 30) << x << "," << y << ": " << int(s);
      const std::uint8_t b = g.border[static_cast<std::size_t>(y * 320 + x)];
      // Tested before the strips because the rules run over them: pixel (20, 175) is also in the
      // left strip but must be 255. Below row 181 the vertical rule has ended, so (30, 190)
      // belongs to the bottom strip.
      const bool rule = (x == 30 && y <= 181) || (y == 175 && x >= 18);
      const bool strip = x < 30 || y >= 176;
      if (rule) {
        ASSERT_EQ(b, 255) << x << "," << y;
      } else if (strip) {
        ASSERT_TRUE(b >= 167 && b <= 223) << x << "," << y << ": " << int(b);
      } else {
        ASSERT_TRUE(b >= 18 && b <= 26) << x << "," << y << ": " << int(b);
      }
    }
  }
}

// The cache files must be the same on every machine: digests (32-bit FNV-1a) of images
// computed by a separate model written from the generators' rules.
std::uint32_t Fnv1a(const Bytes& b) {
  std::uint32_t h = 0x811C9DC5;
  // The product wraps modulo 2^32, as the hash requires, and the XOR has to come before the
  // multiplication; the other order is plain FNV-1.
  for (const std::uint8_t x : b) h = (h ^ x) * 0x01000193u;
  return h;
}

TEST(Backgrounds, MatchAModelOfTheRulesByteForByte) {
  const Generated& g = Reference();
  EXPECT_EQ(Fnv1a(g.border), 0xE6015284u);
  EXPECT_EQ(Fnv1a(g.streak), 0x5A4FA152u);
  EXPECT_EQ(Fnv1a(g.streakAlone), 0xFCB12DE4u);
  // A few pixels of the model, to tell at a glance which part went wrong.
  EXPECT_EQ(g.border[0], 191);               // the left strip, far from the ramp's centre
  EXPECT_EQ(g.border[185 * 320 + 15], 222);  // the ramp's centre
  EXPECT_EQ(g.border[100 * 320 + 160], 22);  // embossed, flat
  EXPECT_EQ(g.streak[0], 20);
  EXPECT_EQ(g.streakAlone[185 * 320 + 15], 29);
}

}  // namespace
}  // namespace tidemark::video
