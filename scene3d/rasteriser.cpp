#include "scene3d/rasteriser.h"

#include <algorithm>
#include <utility>

namespace tidemark::scene3d {
namespace {

constexpr std::uint32_t kRowStep = 320u << 16;

struct Corner {
  std::int32_t k;  // x << 16 | y, both their low 16 bits
  std::int16_t x, y;
  std::int32_t u, v;
};

Corner Pack(const MeshVertex& m) {
  const auto x = static_cast<std::int16_t>(m.screenX);
  const auto y = static_cast<std::int16_t>(m.screenY);
  const auto k =
      static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) << 16) |
                                static_cast<std::uint16_t>(y));
  return {k, x, y, m.u, m.v};
}

// The edges and texture state shared by the two halves of one triangle.
struct Spans {
  const RasterTarget& target;
  std::uint32_t left = 0, right = 0;  // frame offset << 16 | fraction
  std::int32_t leftSlope = 0, rightSlope = 0;
  std::int32_t duLeft = 0, dvLeft = 0;
  std::uint16_t duDx = 0, dvDx = 0;
  std::int32_t u = 0, v = 0;  // texture at the left edge, integer, between the halves

  void Rows(int n) {
    std::int32_t uL = u * 65536, vL = v * 65536;
    // Locals, so the byte stores into the frame cannot make the compiler reload them.
    std::uint8_t* const frame = target.frame;
    const std::uint8_t* const texture = target.texture;
    const std::uint8_t* const shade = target.shade + target.colour;
    const std::uint16_t du = duDx, dv = dvDx;
    for (int row = 0; row < n; ++row) {
      const std::uint32_t xl = left >> 16, xr = right >> 16;
      std::uint16_t U = static_cast<std::uint16_t>(static_cast<std::uint32_t>(uL) >> 8);
      std::uint16_t V = static_cast<std::uint16_t>(static_cast<std::uint32_t>(vL) >> 8);
      for (std::uint32_t x = xl; x < xr; ++x) {
        const std::uint8_t texel = texture[(V & 0xFF00u) | (U >> 8)];
        frame[x] = shade[texel * 256u];
        U = static_cast<std::uint16_t>(U + du);
        V = static_cast<std::uint16_t>(V + dv);
      }
      left += static_cast<std::uint32_t>(leftSlope) + kRowStep;
      right += static_cast<std::uint32_t>(rightSlope) + kRowStep;
      uL = static_cast<std::int32_t>(static_cast<std::uint32_t>(uL) +
                                     static_cast<std::uint32_t>(duLeft));
      vL = static_cast<std::int32_t>(static_cast<std::uint32_t>(vL) +
                                     static_cast<std::uint32_t>(dvLeft));
    }
    u = uL >> 16;
    v = vL >> 16;
  }
};

// The texture step across a row, 8.8, from the differences at B's height.
std::uint16_t RowStep(const DivisionTable& div, std::int32_t a, std::int32_t b, std::int32_t c,
                      int dyAC, int dyAB, std::int32_t w) {
  const auto e = static_cast<std::int16_t>((div.Mid(a - c, dyAC) * dyAB) >> 8);
  const auto delta = static_cast<std::int16_t>(e - a + b);
  // delta * 65536 fits in 32 bits; only w = -1 could overflow the quotient, and any
  // quotient by -1 or 1 has 0 in its low 16 bits.
  if (w == -1) return 0;
  return static_cast<std::uint16_t>((delta * 65536) / w);
}

}  // namespace

void DrawTriangle(const RasterTarget& target, const MeshVertex& v0, const MeshVertex& v1,
                  const MeshVertex& v2) {
  Corner a = Pack(v0), b = Pack(v1), c = Pack(v2);
  if (a.y >= b.y) std::swap(a, b);
  if (b.y >= c.y) std::swap(b, c);
  if (a.y >= b.y) std::swap(a, b);
  if (a.y == b.y && a.k >= b.k) std::swap(a, b);  // the left one of two top vertices first
  const int dyAB = b.y - a.y, dyAC = c.y - a.y, dyBC = c.y - b.y;
  if (dyAC == 0) return;
  const DivisionTable& div = target.division;
  const std::int32_t sAB = div.Div(b.x - a.x, dyAB);
  const std::int32_t sAC = div.Div(c.x - a.x, dyAC);
  const std::int32_t sBC = div.Div(c.x - b.x, dyBC);
  std::int32_t w;
  if (sAB != sAC && dyAB != 0) {
    w = static_cast<std::int32_t>(((std::int64_t{sAB} - sAC) * dyAB) >> 8);
  } else {
    w = static_cast<std::int32_t>(static_cast<std::uint32_t>(b.k) -
                                  static_cast<std::uint32_t>(a.k)) >>
        8;
  }
  if (w == 0) return;

  Spans s{target};
  if (sAB >= sAC) {  // the long edge AC is on the left
    s.duLeft = div.Div(c.u - a.u, dyAC);
    s.dvLeft = div.Div(c.v - a.v, dyAC);
  } else if (dyAB != 0) {
    s.duLeft = div.Div(b.u - a.u, dyAB);
    s.dvLeft = div.Div(b.v - a.v, dyAB);
  }
  s.duDx = RowStep(div, a.u, b.u, c.u, dyAC, dyAB, w);
  s.dvDx = RowStep(div, a.v, b.v, c.v, dyAC, dyAB, w);

  const std::uint32_t top = static_cast<std::uint32_t>(320 * a.y) << 16;
  s.u = a.u;
  s.v = a.v;
  s.left = static_cast<std::uint32_t>(a.k) + top;
  if (dyAB == 0) {
    s.right = static_cast<std::uint32_t>(b.k) + 0x7FFF + top;
  } else {
    s.right = static_cast<std::uint32_t>(a.k) + 0x7FFF + top;
    s.leftSlope = std::min(sAB, sAC);
    s.rightSlope = std::max(sAB, sAC);
    s.Rows(dyAB);
  }
  if (dyBC == 0) return;
  s.duLeft = div.Div(c.u - s.u, dyBC);
  s.dvLeft = div.Div(c.v - s.v, dyBC);
  s.leftSlope = std::max(sAC, sBC);
  s.rightSlope = std::min(sAC, sBC);
  s.Rows(dyBC);
}

}  // namespace tidemark::scene3d
