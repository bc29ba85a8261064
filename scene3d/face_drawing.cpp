/*
 * Draws depth-sorted mesh faces, picking a path by behindCount and clipSummary. A face with both
 * at 0 goes to the rasteriser as it is. With one or two corners behind the viewer, NearPoint makes
 * new corners where the edges cross, and the remaining shape is tested again for facing and
 * outcodes. Shapes that cross a window edge go through lists_ and Fan. The new corners live in
 * pool_, which DrawFace resets after drawing, so no pointer to them may outlast the face.
 */
#include "scene3d/face_drawing.h"

#include <algorithm>

#include "scene3d/transform.h"

namespace tidemark::scene3d {
namespace {

// Moves from b towards f by t, a fraction with 32768 as one. From 100 to 300 with t = 8192, delta
// is -200, the shifted product is -50 and the result is 150.
std::int32_t Crossing(std::int32_t b, std::int32_t f, std::int32_t t) {
  const auto delta = static_cast<std::int16_t>(b - f);
  return static_cast<std::int32_t>(b - ((std::int64_t{delta} * t) >> 15));
}

bool Facing(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
  return FacingCross(a, b, c) < 0;
}

}  // namespace

MeshVertex* NearPoint(const MeshVertex& b, const MeshVertex& f, raster::ClipVertexPool& pool,
                      const raster::ScreenWindow& w) {
  MeshVertex* n = pool.Take();
  if (!n) return nullptr;
  // b.Z and f.Z must differ, as they do when the plane lies between them. With b.Z = 100 and f.Z =
  // -300, t is 3276800 / 400 = 8192, a quarter of the way from b.
  const std::int32_t t = (b.Z * 32768) / (b.Z - f.Z);
  const auto x0 = static_cast<std::int16_t>(Crossing(b.X, f.X, t));
  const auto y0 = static_cast<std::int16_t>(Crossing(b.Y, f.Y, t));
  n->X = x0;
  n->Y = y0;
  n->u = static_cast<std::uint16_t>(Crossing(b.u, f.u, t));
  n->v = static_cast<std::uint16_t>(Crossing(b.v, f.v, t));
  n->screenX = w.centreX - 128 * x0;
  n->screenY = w.centreY - 128 * y0;
  n->outcode = Outcode(n->screenX, n->screenY, w);
  return n;
}

std::size_t FaceDrawer::DrawDepthList(std::span<const DepthEntry> list,
                                      std::span<const Object3D> objects) {
  std::size_t drawn = 0;
  lists_.Reset();
  for (const DepthEntry& e : list) {
    const Object3D& object = objects[e.object];
    if (DrawFace(object.faces[e.face], object.vertices)) ++drawn;
  }
  return drawn;
}

bool FaceDrawer::DrawFace(const MeshFace& face, std::span<MeshVertex> vertices) {
  target_.colour = face.colour;
  MeshVertex* v[3] = {&vertices[face.vertex[0]], &vertices[face.vertex[1]],
                      &vertices[face.vertex[2]]};
  bool drawn = false;
  if (face.behindCount == 0 && face.clipSummary == 0) {
    Draw(*v[0], *v[1], *v[2]);
    drawn = true;
  } else if (face.behindCount == 0) {
    lists_.one.vertex = {v[0], v[1], v[2]};
    drawn = Fan(face.clipSummary);
  } else if (face.behindCount == 1) {
    drawn = BehindOne(v);
  } else if (face.behindCount == 2) {
    drawn = BehindTwo(v);
  }
  // Drawn or not, the lists and the pool start afresh for the next face.
  lists_.Reset();
  pool_.Reset();
  return drawn;
}

// behindCount must agree with the corners' behind flags, since the rotation stops only when a
// behind corner comes first. Rotating, unlike swapping, keeps the winding order.
bool FaceDrawer::BehindOne(MeshVertex* v[3]) {
  while (!v[0]->behind) std::rotate(v, v + 1, v + 3);
  MeshVertex* n1 = NearPoint(*v[0], *v[1], pool_, window_);
  MeshVertex* n2 = NearPoint(*v[0], *v[2], pool_, window_);
  if (!n1 || !n2 || !Facing(*v[1], *v[2], *n1)) return false;
  MeshVertex* quad[4] = {v[1], v[2], n2, n1};
  std::uint8_t all = 0xFF, any = 0;
  for (const MeshVertex* q : quad) {
    all &= q->outcode;
    any |= q->outcode;
  }
  // A bit shared by all four outcodes puts the whole shape beyond one window edge.
  if (all != 0) return false;
  if (any == 0) {
    Draw(*v[1], *v[2], *n2);
    Draw(*v[1], *n2, *n1);
    return true;
  }
  lists_.one.count = 0;
  for (MeshVertex* q : quad) lists_.one.Add(q);
  return Fan(any);
}

bool FaceDrawer::BehindTwo(MeshVertex* v[3]) {
  while (v[0]->behind) std::rotate(v, v + 1, v + 3);
  MeshVertex* n1 = NearPoint(*v[1], *v[0], pool_, window_);
  MeshVertex* n2 = NearPoint(*v[2], *v[0], pool_, window_);
  if (!n1 || !n2 || !Facing(*v[0], *n1, *n2)) return false;
  const std::uint8_t all = v[0]->outcode & n1->outcode & n2->outcode;
  const std::uint8_t any = v[0]->outcode | n1->outcode | n2->outcode;
  if (all != 0) return false;
  if (any == 0) {
    Draw(*v[0], *n1, *n2);
    return true;
  }
  lists_.one.vertex = {v[0], n1, n2};
  lists_.one.count = 3;
  return Fan(any);
}

bool FaceDrawer::Fan(std::uint8_t any) {
  const raster::PolygonList* p = &lists_.one;
  if (any != 0) p = raster::ClipToWindow(lists_, pool_, window_);
  if (!p || p->count < 3) return false;
  // A polygon of n corners gives n - 2 triangles: five corners give (0,1,2), (0,2,3) and (0,3,4).
  for (std::size_t i = 1; i + 1 < p->count; ++i) {
    Draw(*p->vertex[0], *p->vertex[i], *p->vertex[i + 1]);
  }
  return true;
}

}  // namespace tidemark::scene3d
