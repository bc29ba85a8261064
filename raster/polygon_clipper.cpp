#include "raster/polygon_clipper.h"

#include <utility>

namespace tidemark::raster {
namespace {

// One window edge: its outcode bit, its boundary, and whether it bounds x (left, right)
// or y (top, bottom).
struct Edge {
  std::uint8_t bit;
  std::int32_t boundary;
  bool vertical;
};

std::int32_t Towards(std::int32_t o, std::int32_t i, std::int32_t t) {
  return static_cast<std::int32_t>(o - ((std::int64_t{o} - i) * t >> 15));
}

std::uint16_t TowardsTexture(std::uint16_t o, std::uint16_t i, std::int32_t t) {
  const auto delta = static_cast<std::int16_t>(o - i);
  return static_cast<std::uint16_t>(o - ((std::int64_t{delta} * t) >> 15));
}

// The crossing of edge O-I (O outside) with the boundary, as a new pool vertex.
MeshVertex* Intersect(const MeshVertex& o, const MeshVertex& i, const Edge& e, ClipVertexPool& pool,
                      const ScreenWindow& w) {
  MeshVertex* n = pool.Take();
  if (!n) return nullptr;
  const std::int32_t oc = e.vertical ? o.screenX : o.screenY;
  const std::int32_t ic = e.vertical ? i.screenX : i.screenY;
  // 64-bit: a point just in front of the viewer projects far off screen, and the
  // original's 32-bit product would wrap and put the crossing anywhere.
  const std::int64_t denominator = std::int64_t{oc} - ic;
  const auto t = static_cast<std::int32_t>(
      denominator == 0 ? 0 : ((std::int64_t{oc} - e.boundary) * 32768) / denominator);
  if (e.vertical) {
    n->screenX = e.boundary;
    n->screenY = Towards(o.screenY, i.screenY, t);
    n->outcode = n->screenY < w.yMin ? kOutAbove : n->screenY > w.yMax ? kOutBelow : 0;
  } else {
    n->screenY = e.boundary;
    n->screenX = Towards(o.screenX, i.screenX, t);
    n->outcode = 0;
  }
  n->u = TowardsTexture(o.u, i.u, t);
  n->v = TowardsTexture(o.v, i.v, t);
  return n;
}

// One Sutherland-Hodgman stage from `in` to `out`; false when the pool or list ran out.
bool Stage(const PolygonList& in, PolygonList& out, const Edge& e, ClipVertexPool& pool,
           const ScreenWindow& w) {
  out.count = 0;
  for (std::size_t k = 0; k < in.count; ++k) {
    MeshVertex* s = in.vertex[k];
    // The next vertex, the last one's being the first (no division: a remainder here was
    // most of the clipper's time).
    MeshVertex* p = in.vertex[k + 1 == in.count ? 0 : k + 1];
    const bool sOut = (s->outcode & e.bit) != 0;
    const bool pOut = (p->outcode & e.bit) != 0;
    if (!sOut && !out.Add(s)) return false;
    if (sOut != pOut) {
      MeshVertex* n = sOut ? Intersect(*s, *p, e, pool, w) : Intersect(*p, *s, e, pool, w);
      if (!n || !out.Add(n)) return false;
    }
  }
  return true;
}

}  // namespace

const PolygonList* ClipToWindow(PolygonLists& lists, ClipVertexPool& pool, const ScreenWindow& w) {
  const Edge edges[4] = {{kOutLeft, w.xMin, true},
                         {kOutRight, w.xMax, true},
                         {kOutAbove, w.yMin, false},
                         {kOutBelow, w.yMax, false}};
  PolygonList* in = &lists.one;
  PolygonList* out = &lists.two;
  for (int stage = 0; stage < 4; ++stage) {
    if (!Stage(*in, *out, edges[stage], pool, w)) return nullptr;
    // The original ends the face when the right or the top stage leaves nothing.
    if ((stage == 1 || stage == 2) && out->count == 0) return nullptr;
    std::swap(in, out);
  }
  return in;
}

}  // namespace tidemark::raster
