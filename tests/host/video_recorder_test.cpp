/*
 * Checks the arithmetic behind video recording: which display refresh each video frame shows, how
 * many audio frames go with a number of video frames, how pictures are scaled, and which settings
 * are refused. Expected timings are worked out in whole numbers, so rounding cannot hide an error
 * of one frame.
 */
#include "host/recording/video_recorder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tidemark::platform::host {
namespace {

TEST(FrameClock, AtTheDisplaysRateEachFrameIsOneRefresh) {
  const FrameClock clock(0);
  // 1,193,182 Hz x 125,875 / 2,142,954,872 clocks a refresh, as a fraction in lowest terms.
  EXPECT_EQ(clock.rateNumerator(), 125'875);
  // 2,142,954,872 is 1,796 x 1,193,182, so the clock rate cancels out of the fraction.
  EXPECT_EQ(clock.rateDenominator(), 1'796);
  for (const std::int64_t f : {0, 1, 2, 70, 12'345, 1'000'000}) EXPECT_EQ(clock.RefreshOf(f), f);
  // 125,875 refreshes last 1,796 s: 79,203,600 audio frames, exactly.
  EXPECT_EQ(clock.AudioFramesIn(125'875), 1'796 * 44'100);
  EXPECT_EQ(clock.AudioFramesIn(1), 629);  // 629.2 rounded down
}

TEST(FrameClock, AtSixtyEachFrameShowsTheRefreshItsTimeFallsIn) {
  const FrameClock clock(60);
  EXPECT_EQ(clock.rateNumerator(), 60);
  EXPECT_EQ(clock.rateDenominator(), 1);
  EXPECT_EQ(clock.AudioFramesIn(60), 44'100);
  int skipped = 0;
  for (std::int64_t j = 0; j < 6'000; ++j) {
    // The refresh that holds the frame's time j / 60 s, in exact fractions of a clock:
    // refresh k spans k to k + 1 times kFrameNumerator / kFrameDenominator clocks.
    const std::int64_t k = clock.RefreshOf(j);
    // Both sides are multiplied by 60 x kFrameDenominator to avoid division.
    const __int128 time = static_cast<__int128>(j) * kPitHz * Vga::kFrameDenominator;
    EXPECT_LE(static_cast<__int128>(k) * Vga::kFrameNumerator * 60, time) << j;
    EXPECT_GT(static_cast<__int128>(k + 1) * Vga::kFrameNumerator * 60, time) << j;
    if (j > 0) {
      const std::int64_t step = k - clock.RefreshOf(j - 1);
      EXPECT_TRUE(step == 1 || step == 2) << j;
      // A step of 2 leaves one refresh out. Frame 5 falls at refresh 5.84 and frame 6 at 7.01, so
      // refresh 6 is not shown.
      skipped += step == 2;
    }
  }
  // 70.086 refreshes a second shown at 60: about one in seven left out.
  EXPECT_NEAR(skipped, 6'000 * (70.0863 - 60) / 60, 2);
}

// Stores each pixel's own coordinates in its colour, with the high bits of x and y sharing the
// green byte. Pixel (719, 399) becomes CF 12 8F in hex.
RgbImage Numbered(int width, int height) {
  RgbImage image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.rgb.push_back(static_cast<std::uint8_t>(x));
      image.rgb.push_back(static_cast<std::uint8_t>((x >> 8) | (y >> 8) << 4));
      image.rgb.push_back(static_cast<std::uint8_t>(y));
    }
  }
  return image;
}

TEST(ScalePicture, NearestNeighbourToScaleTimes320x200) {
  const struct {
    int width, height, scale;
  } cases[] = {{320, 200, 1}, {320, 200, 3}, {720, 400, 3}, {720, 400, 1}, {720, 400, 2}};
  for (const auto& c : cases) {
    const RgbImage in = Numbered(c.width, c.height);
    std::vector<std::uint8_t> out;
    ScalePicture(in, c.scale, out);
    const int w = 320 * c.scale;
    const int h = 200 * c.scale;
    ASSERT_EQ(out.size(), static_cast<std::size_t>(w * h * 3));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = &out[static_cast<std::size_t>(y * w + x) * 3];
        // Integer division rounds down to the source pixel: from 720 to 320 wide, x = 1 gives 720
        // / 320, which is column 2.
        const int sx = x * c.width / w;
        const int sy = y * c.height / h;
        ASSERT_EQ(p[0] | (p[1] & 15) << 8, sx) << c.width << " at " << x << "," << y;
        ASSERT_EQ(p[2] | (p[1] >> 4) << 8, sy) << c.width << " at " << x << "," << y;
      }
    }
  }
}

TEST(CheckRecordSettings, NamesTheProblem) {
  EXPECT_THROW(CheckRecordSettings({.path = "a.avi"}), std::invalid_argument);
  EXPECT_THROW(CheckRecordSettings({.path = ".mkv"}), std::invalid_argument);
  EXPECT_THROW(CheckRecordSettings({.path = "a.mkv", .scale = 0}), std::invalid_argument);
  const char* path = std::getenv("PATH");
  // Copied before setenv, which may invalidate the pointer from getenv.
  const std::string saved = path ? path : "";
  setenv("PATH", "/nonexistent", 1);
  try {
    // The upper-case extension has to pass, or the check would not get as far as looking for
    // ffmpeg.
    CheckRecordSettings({.path = "a.MKV"});
    ADD_FAILURE() << "no ffmpeg, and no complaint";
  } catch (const RecordingUnavailable& e) {
    EXPECT_NE(std::string(e.what()).find("ffmpeg"), std::string::npos);
  }
  // PATH belongs to the whole process, so later tests would otherwise run with the fake one.
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace tidemark::platform::host
