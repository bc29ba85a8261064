/*
 * Turns posed objects into screen-space vertices in 14-bit fixed point. TransformScene builds the
 * camera matrix, combines it with an object's rotation, rotates the camera-relative position into
 * an offset and hands both to TransformObject. That fills in camera-space positions, projected
 * points with outcodes, and coordinates from an environment table that BuildEnvTable has to make
 * beforehand. Model fields stay untouched, so the same records can be transformed again for the
 * next pose.
 */
#include "scene3d/transform.h"

#include <cmath>
#include <numbers>

namespace tidemark::scene3d {
namespace {

// The shift rounds down, not toward zero: Mul(-1, 1) is -1 while -Mul(1, 1) is 0, so moving a
// minus sign changes results.
std::int32_t Mul(std::int32_t a, std::int32_t b) {
  return (a * b) >> 14;
}

// g(s) of the environment table: 4 trunc(s / 6) + 128, clamped to a byte.
std::uint8_t EnvValue(std::int32_t s) {
  const std::int32_t g = 4 * (s / 6) + 128;
  return static_cast<std::uint8_t>(g < 0 ? 0 : g > 255 ? 255 : g);
}

}  // namespace

const std::array<std::int16_t, 256>& AsinTable() {
  static const std::array<std::int16_t, 256> table = [] {
    std::array<std::int16_t, 256> t{};
    for (int k = 0; k < 256; ++k) {
      t[static_cast<std::size_t>(k)] =
          static_cast<std::int16_t>(std::lround(std::asin(k / 256.0) * 512 / std::numbers::pi));
    }
    return t;
  }();
  return table;
}

EnvTable BuildEnvTable() {
  const auto& asin = AsinTable();
  EnvTable env{};
  // Indexed by 256 + n, so values fall as n rises: entry 0 takes asin[255] = 242 and clamps to
  // 255, entry 256 gives 128. The last loop stops at 510 because 511 would need asin[256].
  for (std::size_t j = 0; j < 256; ++j) env[j] = EnvValue(asin[255 - j]);
  env[256] = EnvValue(asin[1]);
  for (std::size_t j = 257; j <= 510; ++j) env[j] = EnvValue(-asin[j - 255]);
  return env;
}

Matrix RotationMatrix(std::span<const std::int16_t> sine, int angle1, int angle2, int angle3) {
  const auto sin = [&](int a) -> std::int32_t { return sine[static_cast<std::size_t>(a & 511)]; };
  const auto cos = [&](int a) -> std::int32_t {
    // Cosine is sine a quarter turn on, read without wrapping, so the sine table needs at least
    // 640 entries.
    return sine[static_cast<std::size_t>((a & 511) + 128)];
  };
  const int p = -angle1, q = -angle2, r = -angle3;
  const std::int32_t sp = sin(p), cp = cos(p), sq = sin(q), cq = cos(q), sr = sin(r), cr = cos(r);
  Matrix m;
  m[0] = {Mul(cq, cr) + Mul(sp, -Mul(sr, sq)), -Mul(sr, cq) - Mul(sp, Mul(sq, cr)), -Mul(sq, cp)};
  m[1] = {Mul(sr, cp), Mul(cr, cp), -sp};
  m[2] = {Mul(sq, cr) - Mul(sp, -Mul(sr, cq)), -Mul(sr, sq) + Mul(sp, Mul(cq, cr)), Mul(cq, cp)};
  return m;
}

Matrix Combine(const Matrix& m, const Matrix& r) {
  Matrix c;
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      c[i][j] = Mul(m[i][0], r[0][j]) + Mul(m[i][1], r[1][j]) + Mul(m[i][2], r[2][j]);
    }
  }
  return c;
}

std::int16_t RowProduct(const std::array<std::int32_t, 3>& row, std::int16_t a0, std::int16_t a1,
                        std::int16_t a2) {
  const auto term = [](std::int32_t entry, std::int16_t a) {
    // The entry is cut to 16 bits: 16384 (1.0) passes, but 32768 would turn negative.
    return static_cast<std::int16_t>((static_cast<std::int16_t>(entry) * std::int32_t{a}) >> 14);
  };
  return static_cast<std::int16_t>(static_cast<std::int16_t>(term(row[0], a0) + term(row[1], a1)) +
                                   term(row[2], a2));
}

std::uint8_t Outcode(std::int32_t x, std::int32_t y, const raster::ScreenWindow& w) {
  // Points on the window's edge count as inside; one beyond a corner gets two bits.
  std::uint8_t code = 0;
  if (x < w.xMin) code |= raster::kOutLeft;
  if (x > w.xMax) code |= raster::kOutRight;
  if (y < w.yMin) code |= raster::kOutAbove;
  if (y > w.yMax) code |= raster::kOutBelow;
  return code;
}

void TransformObject(const ObjectPlacement& placement, std::span<MeshVertex> vertices,
                     const EnvTable& env, const raster::ScreenWindow& window,
                     [[maybe_unused]] TransformForm form) {
#if TIDEMARK_FORMS_X86
  if (form == TransformForm::kAvx512) {
    TransformObjectAvx512(placement, vertices, env, window);
    return;
  }
#endif
  const Matrix& c = placement.combined;
  for (MeshVertex& v : vertices) {
    v.X = static_cast<std::int16_t>(RowProduct(c[0], v.x, v.y, v.z) - placement.offset[0]);
    v.Y = static_cast<std::int16_t>(RowProduct(c[1], v.x, v.y, v.z) - placement.offset[1]);
    v.Z = static_cast<std::int16_t>(RowProduct(c[2], v.x, v.y, v.z) - placement.offset[2]);
    v.behind = 0;
    // Visible points have negative Z; taking zero as behind also keeps it out of the divisions.
    if (v.Z >= 0) {
      v.behind = 1;  // its screen fields keep what they held and are not used
    } else {
      if (v.Z == -1) v.Z = -2;
      // X = 100, Z = -400 gives 1638400 / -400 = -4096, shifted to -64, so the point lands 64 left
      // of the centre.
      v.screenX = ((v.X * 16384) / v.Z >> 6) + window.centreX;
      v.screenY = ((v.Y * 16384) / v.Z >> 6) + window.centreY;
      v.outcode = Outcode(v.screenX, v.screenY, window);
    }
    // Normals are directions, so no offset is subtracted.
    const std::int16_t n1 = RowProduct(c[0], v.nx, v.ny, v.nz);
    const std::int16_t n2 = RowProduct(c[1], v.nx, v.ny, v.nz);
    // Normals of length 253 keep 256 + n inside 1..511; the mask only keeps a stray
    // file's normals inside the table.
    v.u = env[static_cast<std::size_t>(256 + n1) & (kEnvEntries - 1)];
    v.v = env[static_cast<std::size_t>(256 + n2) & (kEnvEntries - 1)];
  }
}

void TransformScene(const PoseState& pose, std::span<const std::int16_t> sine,
                    std::span<const Object3D> objects, const EnvTable& env,
                    const raster::ScreenWindow& window, TransformForm form) {
  const Matrix camera =
      RotationMatrix(sine, pose.cameraAngle(0), pose.cameraAngle(1), pose.cameraAngle(2));
  for (std::size_t j = 0; j < objects.size(); ++j) {
    const int slot = static_cast<int>(j);
    const Matrix object = RotationMatrix(sine, pose.objectAngle(slot, 0), pose.objectAngle(slot, 1),
                                         pose.objectAngle(slot, 2));
    ObjectPlacement placement{Combine(camera, object), {}};
    const auto d = [&](int i) {
      // The difference wraps to 16 bits, so object and camera must lie within that range of each
      // other.
      return static_cast<std::int16_t>(pose.objectPosition(slot, i) - pose.camera(i));
    };
    for (std::size_t row = 0; row < 3; ++row) {
      // Positions are not in the object's own axes, so the camera matrix alone turns them.
      placement.offset[row] = RowProduct(camera[row], d(0), d(1), d(2));
    }
    TransformObject(placement, objects[j].vertices, env, window, form);
  }
}

}  // namespace tidemark::scene3d
