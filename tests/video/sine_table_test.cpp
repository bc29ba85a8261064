/*
 * Checks the sine table, 512 entries to a turn with a peak of 15,741, against stated samples and
 * against its own symmetry.
 */
#include "video/sine_table.h"

#include <gtest/gtest.h>

#include <array>

namespace tidemark::video {
namespace {

std::array<std::int16_t, kSineEntries> Built() {
  std::array<std::int16_t, kSineEntries> t;
  // 0x5555 is 21,845, above the peak, so a leftover cannot pass as a sample.
  t.fill(0x5555);  // every entry must be written
  BuildSineTable(t);
  return t;
}

TEST(SineTable, StatedSamples) {
  const auto t = Built();
  const std::pair<int, int> samples[] = {{0, 0},        {1, 242},      {2, 482}, {64, 11'716},
                                         {127, 15'738}, {128, 15'741}, {256, 0}, {384, -15'741},
                                         {512, 0},      {640, 15'741}};
  for (const auto& [index, value] : samples) EXPECT_EQ(t[index], value) << "entry " << index;
}

TEST(SineTable, PeakIsNeverExceededAndCosineRunsAQuarterTurnAhead) {
  const auto t = Built();
  for (int k = 0; k < 512; ++k) {
    ASSERT_LE(std::abs(t[k]), 15'741) << k;
    // cos(k) = sin(k + 128): the quarter past 512 repeats the first quarter.
    ASSERT_EQ(t[k + 128], t[(k + 128) % 512]) << k;
    // Half a turn on, the sign flips exactly: entry 128 is 15,741 and entry 384 is -15,741.
    ASSERT_EQ(t[(k + 256) % 512], -t[k]) << k;
  }
}

}  // namespace
}  // namespace tidemark::video
