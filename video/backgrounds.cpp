/*
 * Draws two 320 by 200 backgrounds by scattering random marks, then growing, smoothing and banding
 * them. BuildBackgrounds tries each image's cache file first and runs the generator only when
 * loading fails. On both paths the pixels end in FrameBuffer and are copied from there to their
 * destination. The border comes before the streaks, and both generators draw on one random
 * sequence, so the order and number of random calls shape the pictures.
 */
#include "video/backgrounds.h"

#include <algorithm>

#include "video/cache_file.h"

namespace tidemark::video {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

void SmoothTimes(Image image, int times, std::uint8_t centre) {
  for (int i = 0; i < times; ++i) Smooth(image.data(), kWidth, kHeight, centre, 1, 9);
}

// One polyline of 20 segments drifting across and down from a random start.
void Streak(ImageRandom& random, Image image) {
  auto x = static_cast<std::int16_t>(random(0, 420) - 50);
  auto y = static_cast<std::int16_t>(random(0, 400) - 50);
  // Both values are fixed for the whole streak and give it its own lean: across 10 and back 4 move
  // each segment between 4 pixels left and about 6 right. Vertically a segment goes from 2 up to
  // about 8 down, hence the downward drift.
  const std::uint16_t across = random(0, 20);
  const std::uint16_t back = random(0, across);
  for (int segment = 0; segment < 20; ++segment) {
    const auto nextX = static_cast<std::int16_t>(random(0, across) - back + x);
    const auto nextY = static_cast<std::int16_t>(random(0, 10) - 2 + y);
    ClippedLine(image, x, y, nextX, nextY, 15);
    x = nextX;
    y = nextY;
  }
}

Image ImageAt(platform::MachineInterface& m, std::uint32_t linear) {
  return Image(m.memory().Pointer(linear, kWorkImageBytes), kWorkImageBytes);
}

}  // namespace

void GenerateBorderImage(ImageRandom& random, Image work0, Image work1) {
  Clear(work0);
  Scatter(work0, random, 2'000, kBackgroundBytes, 10);
  Grow(work0.data(), kWidth, kHeight, 10, 8);
  Grow(work0.data(), kWidth, kHeight, 8, 6);
  SmoothTimes(work0, 8, 3);
  TwoBand(work0.data(), kBackgroundBytes, 7, 5, 10);
  SmoothTimes(work0, 1, 2);
  // The cell pattern in work0 is finished here; the relief goes to work1, and the remaining steps
  // change only that image.
  Emboss(work1.data(), work0.data(), kBackgroundBytes, 22, 26, 18);
  SmoothTimes(work1, 1, 2);
  // The fire ramp glows from the corner at (15, 185) along the left and bottom strips.
  constexpr std::int16_t kLevels = 55;
  constexpr std::int16_t kRadius = 320;
  // The strips meet between x = 29 and x = 30 without overlapping, and they share centre, levels
  // and radius so that the glow continues across the seam.
  RadialFill(work1, {0, 0, 29, 199, 15, 185, kLevels, kRadius}, 167, random);
  RadialFill(work1, {30, 176, 319, 199, 15, 185, kLevels, kRadius}, 167, random);
  ClippedLine(work1, 30, 0, 30, 181, 255);
  ClippedLine(work1, 18, 175, 319, 175, 255);
}

void GenerateStreakImage(ImageRandom& random, Image work0) {
  Clear(work0);
  for (int i = 0; i < 300; ++i) Streak(random, work0);
  Grow(work0.data(), kWidth, kHeight, 15, 8);
  Grow(work0.data(), kWidth, kHeight, 8, 3);
  SmoothTimes(work0, 1, 3);
  SmoothTimes(work0, 2, 2);
  TwoBand(work0.data(), kBackgroundBytes, 7, 30, 16);
  SmoothTimes(work0, 1, 2);
}

void BuildBackgrounds(platform::MachineInterface& m, const BackgroundBuffers& buffers) {
  // If the border loads from its file, no numbers are drawn for it, and a streak image generated
  // in that run starts at the beginning of the sequence.
  ImageRandom random;
  CacheFiles files(m, buffers.nameArea);
  std::uint8_t* frame = m.memory().Pointer(buffers.frameBuffer.Linear(), kBackgroundBytes);
  const Image work0 = ImageAt(m, buffers.workImage0);
  const Image work1 = ImageAt(m, buffers.workImage1);
  // Each image passes through FrameBuffer, where DOS reads and writes it.
  const auto loadOrGenerate = [&](char name, std::uint32_t image, auto generate) {
    const CacheFile file{name, buffers.frameBuffer, kBackgroundBytes};
    if (!files.Load(file)) {
      const Image result = generate();
      // A failed Load may leave part of a file in the frame; this copy overwrites all 64,000 bytes
      // of it before Save reads them.
      std::copy(result.begin(), result.begin() + kBackgroundBytes, frame);
      files.Save(file);
    }
    std::copy(frame, frame + kBackgroundBytes, m.memory().Pointer(image, kBackgroundBytes));
  };
  loadOrGenerate('1', buffers.borderImage, [&] {
    GenerateBorderImage(random, work0, work1);
    return work1;
  });
  loadOrGenerate('2', buffers.streakImage, [&] {
    GenerateStreakImage(random, work0);
    return work0;
  });
}

}  // namespace tidemark::video
