/*
 * Checks the camera track's size and the poses it yields at chosen ticks, including what happens
 * once the tick runs past the period. Poses come from one helper that evaluates into a new pose
 * each time, so no result depends on an earlier tick.
 */
#include "scene3d/camera_path.h"

#include <gtest/gtest.h>

namespace tidemark::scene3d {
namespace {

constexpr std::int32_t kPeriod = 1'101;

PoseState At(std::uint32_t tick) {
  PoseState pose;
  EvaluatePath(CameraPath(), 1, kPeriod, tick, pose);
  return pose;
}

TEST(CameraPath, TrackIsTenKeyframesOfOneObject) {
  const auto track = CameraPath();
  ASSERT_EQ(track.size(), 242u);
  // The leading little-endian word counts the bytes after itself: 242 - 2 = 240, or 24 for each of
  // the ten keyframes.
  EXPECT_EQ(track[0] | (track[1] << 8), 240);
}

TEST(CameraPath, StatedPoses) {
  const struct {
    std::uint32_t tick;
    std::int16_t camera[3], cameraAngle[3], objectAngle[3];
  } cases[] = {
      {0, {-2, 2, -210}, {0, 148, 0}, {512, 137, 0}},
      {500, {-18, 24, -441}, {0, 6, 0}, {511, 128, 0}},
  };
  for (const auto& c : cases) {
    const PoseState p = At(c.tick);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(p.camera(i), c.camera[i]) << "tick " << c.tick << " camera " << i;
      EXPECT_EQ(p.cameraAngle(i), c.cameraAngle[i]) << "tick " << c.tick << " angle " << i;
      EXPECT_EQ(p.objectAngle(0, i), c.objectAngle[i]) << "tick " << c.tick << " object " << i;
      EXPECT_EQ(p.objectPosition(0, i), 0);
    }
  }
  const PoseState end = At(1'100);
  EXPECT_EQ(end.camera(0), -17);
  EXPECT_EQ(end.camera(1), -30);
  EXPECT_EQ(end.camera(2), -784);
  EXPECT_EQ(end.objectAngle(0, 0), 378);
  EXPECT_EQ(end.objectAngle(0, 1), 0);
}

TEST(CameraPath, TicksPastThePeriodStartThePathAgain) {
  for (const std::uint32_t t : {0u, 1u, 37u, 500u, 1'100u}) {
    EXPECT_EQ(At(t + kPeriod).words, At(t).words) << t;
    // Three periods on, a single subtraction would not be enough: 37 + 3,303 must still come back
    // to 37.
    EXPECT_EQ(At(t + 3 * kPeriod).words, At(t).words) << t;
  }
}

}  // namespace
}  // namespace tidemark::scene3d
