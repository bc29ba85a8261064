// DrawTriangle against a slow reference: the affine map of the texture coordinates over the
// triangle's plane, evaluated in floating point at each pixel the fill wrote. The fill forms
// are compared with each other elsewhere; this holds all of them to what the map should be,
// so a fault they share (a texture step along a row or an edge gone wrong) shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "scene3d/rasteriser.h"
#include "tests/scene3d/test_tables.h"

namespace tidemark::scene3d {
namespace {

constexpr std::uint8_t kUnwritten = 0xEE;

MeshVertex P(std::int32_t x, std::int32_t y, std::uint16_t u, std::uint16_t v) {
  MeshVertex m{};
  m.screenX = x;
  m.screenY = y;
  m.u = u;
  m.v = v;
  return m;
}

// The texel of (U, V) is U (or V), the shade table passes texels through: each pixel
// shows the coordinate the fill used there.
struct Canvas {
  explicit Canvas(bool along_v, SpanFill fill) {
    for (std::size_t i = 0; i < texture.size(); ++i) {
      texture[i] = static_cast<std::uint8_t>(along_v ? i >> 8 : i & 0xFF);
    }
    for (std::size_t i = 0; i < shade.size(); ++i) shade[i] = static_cast<std::uint8_t>(i >> 8);
    target.fill = fill;
  }
  std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(65'536, kUnwritten);
  std::vector<std::uint8_t> texture = std::vector<std::uint8_t>(65'536);
  std::vector<std::uint8_t> shade = std::vector<std::uint8_t>(65'536);
  RasterTarget target{frame.data(), texture.data(), shade.data(),
                      raster::DivisionTable(testing::Divisions().data()), 7};
};

// The plane through the three vertices' (x, y, t): t at (x, y), and dt/dx.
struct Plane {
  double a, b, c;  // t = a x + b y + c
  Plane(const MeshVertex& p, const MeshVertex& q, const MeshVertex& r, bool along_v) {
    const auto t = [&](const MeshVertex& m) { return double(along_v ? m.v : m.u); };
    const double x1 = q.screenX - p.screenX, y1 = q.screenY - p.screenY;
    const double x2 = r.screenX - p.screenX, y2 = r.screenY - p.screenY;
    const double t1 = t(q) - t(p), t2 = t(r) - t(p);
    const double det = x1 * y2 - x2 * y1;
    a = (t1 * y2 - t2 * y1) / det;
    b = (x1 * t2 - x2 * t1) / det;
    c = t(p) - a * p.screenX - b * p.screenY;
  }
  double At(double x, double y) const { return a * x + b * y + c; }
};

// Every fill this processor runs (the round one without a model fills as the chunked one).
std::vector<SpanFill> Fills() {
  return forms::Runnable<SpanFill>(kSpanFills);
}

// Every written pixel shows the map at that pixel, within the pixel's own width of the map
// (a row starts at its left edge's exact position) and four texels of fixed-point rounding
// (8.8 steps summed along rows of up to 320 pixels, the division table's own rounding).
void ExpectFollowsThePlane(const MeshVertex& p, const MeshVertex& q, const MeshVertex& r,
                           const char* what) {
  for (const bool along_v : {false, true}) {
    const Plane plane(p, q, r, along_v);
    const double slack = std::abs(plane.a) + 4.0;
    for (const SpanFill fill : Fills()) {
      Canvas canvas(along_v, fill);
      DrawTriangle(canvas.target, p, q, r);
      int written = 0;
      double worst = 0;
      int worst_x = 0, worst_y = 0;
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
          const std::uint8_t got = canvas.frame[static_cast<std::size_t>(y * 320 + x)];
          if (got == kUnwritten) continue;
          ++written;
          // The pixel's span of the map: its left edge to its right edge.
          const double lo = std::min(plane.At(x - 1, y), plane.At(x + 1, y));
          const double hi = std::max(plane.At(x - 1, y), plane.At(x + 1, y));
          const double off = got < lo ? lo - got : got > hi ? got - hi : 0.0;
          if (off > worst) {
            worst = off;
            worst_x = x;
            worst_y = y;
          }
        }
      }
      EXPECT_GT(written, 0) << what;
      EXPECT_LE(worst, slack) << what << (along_v ? ", V" : ", U") << ", fill "
                              << static_cast<int>(fill) << ": pixel " << worst_x << ","
                              << worst_y << " shows "
                              << int{canvas.frame[static_cast<std::size_t>(worst_y * 320 + worst_x)]}
                              << ", the map there " << plane.At(worst_x, worst_y);
    }
  }
}

TEST(RasteriserReference, TexturesFollowTheAffineMap) {
  struct Case {
    const char* what;
    MeshVertex p, q, r;
  };
  const Case cases[] = {
      {"u along x only", P(10, 10, 0, 0), P(250, 60, 240, 0), P(40, 180, 30, 0)},
      {"u falling along x", P(300, 20, 10, 40), P(30, 90, 250, 40), P(200, 190, 80, 200)},
      {"v along x", P(20, 30, 5, 10), P(300, 100, 5, 250), P(60, 170, 5, 60)},
      {"steep and narrow", P(150, 0, 20, 20), P(170, 199, 200, 220), P(140, 120, 120, 40)},
      {"wide and flat", P(0, 90, 0, 100), P(319, 100, 255, 120), P(160, 130, 128, 250)},
      {"bottom vertex to the left", P(200, 10, 200, 10), P(300, 80, 250, 60), P(10, 150, 0, 240)},
      {"slow change along a long row", P(0, 20, 100, 100), P(319, 60, 140, 110),
       P(100, 190, 110, 180)},
  };
  for (const Case& c : cases) ExpectFollowsThePlane(c.p, c.q, c.r, c.what);
}

TEST(RasteriserReference, RandomTrianglesFollowTheAffineMap) {
  std::mt19937 random(1);
  for (int i = 0; i < 60; ++i) {
    MeshVertex v[3];
    for (MeshVertex& m : v) {
      m = P(static_cast<std::int32_t>(random() % 320), static_cast<std::int32_t>(random() % 200),
            static_cast<std::uint16_t>(random() % 256), static_cast<std::uint16_t>(random() % 256));
    }
    // Leave out slivers, whose map is steep enough to wrap within a pixel.
    const double area = std::abs(double(v[1].screenX - v[0].screenX) * (v[2].screenY - v[0].screenY) -
                                 double(v[2].screenX - v[0].screenX) * (v[1].screenY - v[0].screenY));
    if (area < 4000) continue;
    const Plane pu(v[0], v[1], v[2], false), pv(v[0], v[1], v[2], true);
    if (std::abs(pu.a) > 4 || std::abs(pv.a) > 4) continue;
    ExpectFollowsThePlane(v[0], v[1], v[2], ("random triangle " + std::to_string(i)).c_str());
  }
}

}  // namespace
}  // namespace tidemark::scene3d
