#include "scene3d/transform.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/scene3d/test_tables.h"

namespace tidemark::scene3d {
namespace {

using testing::Sine;

Matrix Diagonal(std::int32_t d) {
  return {{{d, 0, 0}, {0, d, 0}, {0, 0, d}}};
}

TEST(Transform, AnglesZeroGiveTheShrunkenIdentity) {
  const auto sine = Sine();
  const Matrix m = RotationMatrix(sine, 0, 0, 0);
  EXPECT_EQ(m, Diagonal(15'123));
  EXPECT_EQ(Combine(m, RotationMatrix(sine, 0, 0, 0)), Diagonal(13'959));
  // A full turn is the same matrix.
  EXPECT_EQ(RotationMatrix(sine, 512, -512, 1'024), m);
}

TEST(Transform, QuarterTurnAboutTheVerticalSwapsXAndZ) {
  const Matrix m = RotationMatrix(Sine(), 0, 128, 0);
  EXPECT_EQ(m[0][0], 0);
  EXPECT_EQ(m[1][1], 15'123);
  EXPECT_EQ(m[0][2], 15'124);  // the shift of a negative product rounds down
  EXPECT_EQ(m[2][0], -15'124);
  EXPECT_EQ(m[2][2], 0);
}

// One vertex at `z` straight ahead, with the identity scale and no offset.
MeshVertex Projected(std::int16_t x, std::int16_t y, std::int16_t z) {
  const ObjectPlacement p{Diagonal(16'384), {0, 0, 0}};
  MeshVertex v{};
  v.x = x;
  v.y = y;
  v.z = z;
  v.screenX = 12'345;  // stale fields of a vertex behind stay as they were
  v.outcode = 0x55;
  const EnvTable env = BuildEnvTable();
  TransformObject(p, {&v, 1}, env, video::ScreenWindow{});
  return v;
}

TEST(Transform, NearZAndBehind) {
  const MeshVertex minusOne = Projected(10, 20, -1);
  EXPECT_EQ(minusOne.Z, -2);
  EXPECT_EQ(minusOne.behind, 0);
  EXPECT_EQ(minusOne.screenX, 160 + ((10 * 16'384) / -2 >> 6));
  EXPECT_EQ(minusOne.screenY, 100 + ((20 * 16'384) / -2 >> 6));

  const MeshVertex zero = Projected(10, 20, 0);
  EXPECT_EQ(zero.behind, 1);
  EXPECT_EQ(zero.screenX, 12'345);
  EXPECT_EQ(zero.outcode, 0x55);

  // Positive camera X lands left of the centre: the projection mirrors.
  const MeshVertex ahead = Projected(64, -64, -256);
  EXPECT_EQ(ahead.screenX, 160 - 64);
  EXPECT_EQ(ahead.screenY, 100 + 64);
  EXPECT_EQ(ahead.outcode, 0);
}

TEST(Transform, OutcodesOnAndPastTheBounds) {
  const video::ScreenWindow w;
  const struct {
    std::int32_t x, y;
    std::uint8_t code;
  } cases[] = {
      {0, 0, 0},
      {320, 200, 0},
      {-1, 100, kOutLeft},
      {321, 100, kOutRight},
      {160, -1, kOutAbove},
      {160, 201, kOutBelow},
      {-5, 300, kOutLeft | kOutBelow},
      {400, -7, kOutRight | kOutAbove},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcode(c.x, c.y, w), c.code) << c.x << "," << c.y;
}

TEST(Transform, EnvironmentTable) {
  const EnvTable env = BuildEnvTable();
  EXPECT_EQ(AsinTable()[0], 0);
  EXPECT_EQ(AsinTable()[255], 242);
  EXPECT_EQ(env[256], 128);  // a normal along the view axis: the light map's centre
  EXPECT_EQ(env[3], 255);    // clamped
  EXPECT_EQ(env[511], 0);
  for (std::size_t j = 16; j < 496; ++j) ASSERT_GE(env[j], env[j + 1]) << j;
  EXPECT_LT(env[496], 64);
}

TEST(Transform, RowProductKeepsSixteenBits) {
  const std::array<std::int32_t, 3> row = {16'384, 16'384, 0};
  EXPECT_EQ(RowProduct(row, 100, -30, 5), 70);
  // 16-bit wrap of the sum, written out.
  EXPECT_EQ(RowProduct(row, 30'000, 30'000, 0), static_cast<std::int16_t>(60'000));
}

}  // namespace
}  // namespace tidemark::scene3d
