#include "scene3d/transform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "data/assets.h"
#include "scene3d/object_loader.h"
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
  TransformObject(p, {&v, 1}, env, raster::ScreenWindow{});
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
  const raster::ScreenWindow w;
  const struct {
    std::int32_t x, y;
    std::uint8_t code;
  } cases[] = {
      {0, 0, 0},
      {320, 200, 0},
      {-1, 100, raster::kOutLeft},
      {321, 100, raster::kOutRight},
      {160, -1, raster::kOutAbove},
      {160, 201, raster::kOutBelow},
      {-5, 300, raster::kOutLeft | raster::kOutBelow},
      {400, -7, raster::kOutRight | raster::kOutAbove},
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

// The forms this processor runs besides the plain loop.
std::vector<TransformForm> FastForms() {
  std::vector<TransformForm> fast = forms::Runnable<TransformForm>(kTransformForms);
  fast.erase(fast.begin());
  return fast;
}

bool SameRecords(std::span<const MeshVertex> a, std::span<const MeshVertex> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size_bytes()) == 0;
}

class TransformForms : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FastForms().empty()) GTEST_SKIP() << "no AVX-512 on this processor";
  }
  const EnvTable env = BuildEnvTable();
};

// Every tick of the flight, each form carrying its own records from frame to frame, so the
// screen fields vertices behind the viewer keep are compared too.
TEST_F(TransformForms, TheWholeFlightIsTheSame) {
  std::string problem;
  const BuiltMesh mesh = *ParseObject(ObjectTableEntries(data::kObjectTable)[0], Sine(), problem);
  for (const TransformForm form : FastForms()) {
    std::vector<MeshVertex> plain = mesh.vertices, fast = mesh.vertices;
    std::size_t behind = 0;
    for (std::uint32_t tick = 0; tick < 1'101; ++tick) {
      PoseState pose;
      EvaluatePath(CameraPath(), 1, 1'101, tick, pose);
      const Object3D a{plain, {}}, b{fast, {}};
      TransformScene(pose, Sine(), {&a, 1}, env, raster::ScreenWindow{}, TransformForm::kPlain);
      TransformScene(pose, Sine(), {&b, 1}, env, raster::ScreenWindow{}, form);
      ASSERT_TRUE(SameRecords(plain, fast)) << "tick " << tick;
      for (const MeshVertex& v : plain) behind += v.behind;
    }
    EXPECT_GT(behind, 10'000u);  // the flight passes close by: many vertices behind
  }
}

// Vertices at the edges: Z of -1, 0 and 1, camera X and Y at the 16-bit extremes (where
// the projection lands millions of pixels off screen), normals that leave the table's
// range; and records before and after the span, which stay as they were.
TEST_F(TransformForms, EdgeVerticesAreTheSame) {
  const std::int16_t values[] = {-32'768, -32'767, -257, -2, -1, 0, 1, 2, 255, 32'767};
  std::vector<MeshVertex> vertices;
  for (const std::int16_t x : values) {
    for (const std::int16_t z : values) {
      MeshVertex v{};
      v.x = x;
      v.y = static_cast<std::int16_t>(-x);
      v.z = z;
      v.nx = z;
      v.ny = x;
      v.nz = 7;
      v.screenX = 12'345;  // stale fields of a vertex behind stay as they were
      v.screenY = -999;
      v.outcode = 0x55;
      vertices.push_back(v);
    }
  }
  const ObjectPlacement identity{Diagonal(16'384), {0, 0, 0}};
  const ObjectPlacement shifted{{{{16'384, -16'384, 0}, {0, 16'384, 1}, {-3, 0, 16'384}}},
                                {-1, 32'767, 1}};
  for (const TransformForm form : FastForms()) {
    for (const ObjectPlacement& placement : {identity, shifted}) {
      // Every count up to two batches and a bit, inside a guard record on either side.
      for (std::size_t count = 1; count <= 35; ++count) {
        std::vector<MeshVertex> plain(vertices.begin(), vertices.begin() + count + 2);
        std::vector<MeshVertex> fast = plain;
        TransformObject(placement, std::span(plain).subspan(1, count), env, raster::ScreenWindow{},
                        TransformForm::kPlain);
        TransformObject(placement, std::span(fast).subspan(1, count), env, raster::ScreenWindow{},
                        form);
        ASSERT_TRUE(SameRecords(plain, fast)) << count;
      }
      std::vector<MeshVertex> plain = vertices, fast = vertices;
      TransformObject(placement, plain, env, raster::ScreenWindow{}, TransformForm::kPlain);
      TransformObject(placement, fast, env, raster::ScreenWindow{}, form);
      ASSERT_TRUE(SameRecords(plain, fast));
    }
  }
}

// Every form, the plain loop too: the 16-bit extremes with the identity. X = Y = -32768 at
// Z = -1 (taken as -2) lands 4,194,304 pixels right of and below the centre; Z = 0 and 1
// are behind and keep their screen fields; the normal's 32,767 wraps to table entry 255.
TEST(Transform, ExtremesInEveryForm) {
  std::vector<TransformForm> forms = FastForms();
  forms.push_back(TransformForm::kPlain);
  const EnvTable env = BuildEnvTable();
  for (const TransformForm form : forms) {
    std::vector<MeshVertex> v(3);
    for (std::size_t i = 0; i < v.size(); ++i) {
      v[i].x = v[i].y = -32'768;
      v[i].z = static_cast<std::int16_t>(i == 0 ? -1 : i - 1);
      v[i].nx = 32'767;
      v[i].ny = -32'768;
      v[i].screenX = 12'345;
      v[i].screenY = -999;
      v[i].outcode = 0x55;
    }
    TransformObject({Diagonal(16'384), {0, 0, 0}}, v, env, raster::ScreenWindow{}, form);
    const int f = static_cast<int>(form);
    EXPECT_EQ(v[0].Z, -2) << f;
    EXPECT_EQ(v[0].behind, 0) << f;
    EXPECT_EQ(v[0].screenX, 4'194'304 + 160) << f;
    EXPECT_EQ(v[0].screenY, 4'194'304 + 100) << f;
    EXPECT_EQ(v[0].outcode, raster::kOutRight | raster::kOutBelow) << f;
    for (std::size_t i = 1; i < 3; ++i) {
      EXPECT_EQ(v[i].Z, static_cast<std::int16_t>(i - 1)) << f;
      EXPECT_EQ(v[i].behind, 1) << f;
      EXPECT_EQ(v[i].screenX, 12'345) << f;
      EXPECT_EQ(v[i].screenY, -999) << f;
      EXPECT_EQ(v[i].outcode, 0x55) << f;
    }
    EXPECT_EQ(v[2].u, env[255]) << f;
    EXPECT_EQ(v[2].v, env[256]) << f;  // -32768 + 256 wraps to 256 modulo 512
  }
}

// Random matrices and vertices over the whole 16-bit range: every wrap of the row
// products and every quotient the projection can meet.
TEST_F(TransformForms, RandomVerticesAreTheSame) {
  std::mt19937 random(8);
  std::uniform_int_distribution<int> any16(-32'768, 32'767);
  const auto s16 = [&] { return static_cast<std::int16_t>(any16(random)); };
  for (const TransformForm form : FastForms()) {
    for (int round = 0; round < 200; ++round) {
      ObjectPlacement placement{};
      for (auto& row : placement.combined) {
        for (std::int32_t& e : row) e = any16(random);
      }
      for (std::int16_t& o : placement.offset) o = s16();
      std::vector<MeshVertex> plain(53);
      for (MeshVertex& v : plain) {
        v = {s16(), s16(), s16(), s16(), s16(), s16(), any16(random), any16(random),
             0,     0x33,  0,     0,     s16(), s16(), s16()};
      }
      std::vector<MeshVertex> fast = plain;
      TransformObject(placement, plain, env, raster::ScreenWindow{}, TransformForm::kPlain);
      TransformObject(placement, fast, env, raster::ScreenWindow{}, form);
      ASSERT_TRUE(SameRecords(plain, fast)) << round;
    }
  }
}

}  // namespace
}  // namespace tidemark::scene3d
