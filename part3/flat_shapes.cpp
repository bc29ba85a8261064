/*
 * Unpacks the byte table into vertex and face records, poses a shape on the screen and blends its
 * triangles into the frame. PoseCopy overwrites the screen positions held in the shape itself, so
 * a copy has to be drawn before the same shape is posed again. DrawShape sends faces inside the
 * window straight to the queue and the crossing ones through the clipper. Queue turns corners into
 * fixed-point edges, and BlendQueued passes them to the pixel kernel with the column of their
 * common colour.
 */
#include "part3/flat_shapes.h"

#include <algorithm>
#include <memory>

namespace tidemark::part3 {
namespace {

// clang-format off
constexpr std::uint8_t kEmpty[] = {0, 0};
// Vertex bytes are two's complement.
constexpr std::uint8_t kShape0[] = {
    7, 10, 0xB0, 9, 0xD8, 33, 0xC1, 0, 2, 0xE1, 0xC1, 0xF9, 0xD8, 0xF9, 0xB0,
    5, 0, 6, 1, 122, 1, 5, 6, 122, 5, 4, 3, 122, 3, 1, 2, 122, 1, 3, 5, 122};
constexpr std::uint8_t kShape1[] = {
    12, 18, 0xC1, 6, 0xDF, 20, 0xD7, 9, 0xF2, 17, 0xFF, 0, 34, 0xF1, 0, 0xF6, 0xF2,
        0xEE, 0xD8, 0xFA, 0xDF, 0xEF, 0xC1, 0, 0xC9,
    10, 0, 11, 1, 94, 9, 11, 10, 94, 11, 9, 1, 94, 8, 9, 7, 94, 1, 3, 2, 94,
        3, 5, 4, 94, 7, 5, 6, 94, 7, 1, 9, 94, 7, 5, 3, 94, 3, 7, 1, 94};
constexpr std::uint8_t kShape3[] = {
    9, 0xF7, 0xFF, 0xF7, 0xC1, 0xF0, 0xC3, 0xEC, 0xBF, 0, 0xA0, 20, 0xC0, 18, 0xC4,
        10, 0xC1, 10, 0xFF,
    7, 8, 0, 7, 153, 7, 1, 0, 153, 2, 1, 3, 153, 7, 6, 5, 153, 5, 4, 7, 153,
        7, 1, 4, 153, 4, 3, 1, 153};
constexpr std::uint8_t kShape4[] = {
    9, 1, 0xA1, 13, 0xB5, 13, 0xEB, 5, 0xEB, 23, 0, 0xEA, 0, 0xFC, 0xEB, 0xF4, 0xEB,
        0xF4, 0xB5,
    7, 0, 1, 8, 0, 4, 5, 3, 0, 3, 6, 5, 0, 7, 6, 8, 0, 3, 2, 1, 0, 1, 8, 3, 0,
        3, 6, 8, 0};
// clang-format on

constexpr auto kShapeTable = [] {
  const std::span<const std::uint8_t> entries[kShapeEntries] = {
      kShape0, kShape1, kEmpty, kShape3, kShape4, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty};
  // The size has to follow the entry list, including the number of kEmpty entries. Too small a
  // size fails to compile, as the table is a constant expression; too large a one leaves zero
  // bytes at the end.
  std::array<std::uint8_t,
             sizeof kShape0 + sizeof kShape1 + sizeof kShape3 + sizeof kShape4 + 6 * sizeof kEmpty>
      table{};
  std::size_t at = 0;
  for (const auto& e : entries) {
    for (const std::uint8_t b : e) table[at++] = b;
  }
  return table;
}();

// The records stay in the arena's memory: the span owns nothing and no destructor runs.
// Construction is still needed, as it starts the objects' lifetimes and sets their default values.
template <typename T>
std::span<T> Records(const ArenaBytes& allocate, std::size_t count) {
  // One spare record's worth lets the array start on its alignment wherever ArenaTop is.
  std::size_t space = (count + 1) * sizeof(T);
  void* at = allocate(space);
  std::align(alignof(T), count * sizeof(T), at, space);
  T* records = static_cast<T*>(at);
  std::uninitialized_default_construct_n(records, count);
  return {records, count};
}

// (v * s) >> 4 and the sine products' >> 14, each cut to 16 bits as it is formed.
std::int16_t Scale(std::int32_t v, std::int16_t s) {
  // A size of 16 keeps v, and 24 turns 100 into 150. The shift rounds down, so -1 at size 8 gives
  // -1, not 0.
  return static_cast<std::int16_t>((v * s) >> 4);
}
// A sine of 16384 counts as 1. With v in 16-bit range the product fits 32 bits.
std::int16_t Turn(std::int16_t sine, std::int32_t v) {
  return static_cast<std::int16_t>((sine * v) >> 14);
}
// Bits 16 to 24 pick one of 512 steps, so angles wrap by themselves. Cosines are read 128 entries,
// a quarter turn, further on; the highest index is then 639, and the table must reach that far
// without wrapping.
std::uint32_t SineIndex(std::uint32_t angle) {
  return (angle >> 16) & 511;
}

void Order(ScreenPoint& a, ScreenPoint& b) {
  if (a.screenY >= b.screenY) std::swap(a, b);
}

}  // namespace

std::span<const std::uint8_t> ShapeTable() {
  return kShapeTable;
}

// Counts and vertex indices are used unchecked: the table must hold kShapeEntries complete
// entries, with face indices below their shape's vertex count. Empty entries keep their place, so
// a shape's number is its array index.
FlatShapes BuildShapes(std::span<const std::uint8_t> table, const ArenaBytes& allocate) {
  FlatShapes shapes{};
  std::size_t at = 0;
  for (FlatShape& shape : shapes) {
    const std::size_t vertices = table[at++];
    const std::span<const std::uint8_t> vertexBytes = table.subspan(at, 2 * vertices);
    at += 2 * vertices;
    const std::size_t faces = table[at++];
    const std::span<const std::uint8_t> faceBytes = table.subspan(at, 4 * faces);
    at += 4 * faces;
    if (vertices == 0) continue;  // never drawn, never built
    shape.vertices = Records<ShapeVertex>(allocate, vertices);
    shape.faces = Records<ShapeFace>(allocate, faces);
    for (std::size_t v = 0; v < vertices; ++v) {
      // The cast through int8_t restores the sign: 0xFF becomes -1 rather than 255.
      shape.vertices[v].modelX = static_cast<std::int8_t>(vertexBytes[2 * v]);
      shape.vertices[v].modelY = static_cast<std::int8_t>(vertexBytes[2 * v + 1]);
    }
    for (std::size_t f = 0; f < faces; ++f) {
      for (std::size_t k = 0; k < 3; ++k) shape.faces[f].vertex[k] = faceBytes[4 * f + k];
      shape.faces[f].colour = faceBytes[4 * f + 3];
    }
  }
  return shapes;
}

ShapeCentre ShapeDrawer::PlaceShape(const ShapeMotion& m) const {
  const std::int16_t sinX = c_.sine[SineIndex(m.pathAngleX)];
  const std::int16_t cosY = c_.sine[SineIndex(m.pathAngleY) + 128];
  return {static_cast<std::int16_t>(Turn(sinX, m.pathAmpX) + m.pathCentreX),
          static_cast<std::int16_t>(Turn(cosY, m.pathAmpY) + m.pathCentreY)};
}

void ShapeDrawer::PoseCopy(FlatShape& shape, const ShapeMotion& m, ShapeCentre centre) const {
  const std::uint32_t r = SineIndex(m.spin);
  const std::int16_t S = c_.sine[r];
  const std::int16_t C = c_.sine[r + 128];
  const std::int16_t s = m.pulseSize;
  // The orbit offset turns with the spin and scales with the pulse, so a growing copy also moves
  // away from the path's centre.
  const auto px = static_cast<std::int16_t>(Scale(Turn(S, m.orbitX), s) + centre.x);
  const auto py = static_cast<std::int16_t>(Scale(Turn(C, m.orbitY), s) + centre.y);
  // The window in locals: the vertex stores could otherwise alias it.
  const raster::ScreenWindow w = *c_.window;
  for (ShapeVertex& v : shape.vertices) {
    // Each product is shifted and cut before the sum. Adding first and shifting once would round
    // differently and could move vertices by a pixel.
    const auto X =
        static_cast<std::int16_t>(Scale(Turn(C, v.modelX), s) + Scale(Turn(S, v.modelY), s) + px);
    const auto Y =
        static_cast<std::int16_t>(Scale(Turn(C, v.modelY), s) - Scale(Turn(S, v.modelX), s) + py);
    const auto x = static_cast<std::int16_t>(X + w.centreX);
    const auto y = static_cast<std::int16_t>(Y + w.centreY);
    v.screenX = x;
    v.screenY = y;
    // The window's limits are inclusive. A vertex beyond a corner gets two bits, one for each
    // direction.
    v.outcode = static_cast<std::uint8_t>((x < w.xMin   ? raster::kOutLeft
                                           : x > w.xMax ? raster::kOutRight
                                                        : 0) |
                                          (y < w.yMin   ? raster::kOutAbove
                                           : y > w.yMax ? raster::kOutBelow
                                                        : 0));
  }
}

void ShapeDrawer::DrawShape(const FlatShape& shape) {
  for (const ShapeFace& face : shape.faces) {
    const std::array<const ShapeVertex*, 3> v = {&shape.vertices[face.vertex[0]],
                                                 &shape.vertices[face.vertex[1]],
                                                 &shape.vertices[face.vertex[2]]};
    if (v[0]->outcode & v[1]->outcode & v[2]->outcode) continue;  // beyond one edge
    // No corner has a bit set, so the face lies wholly inside and needs no clipping.
    if ((v[0]->outcode | v[1]->outcode | v[2]->outcode) == 0) {
      Queue({v[0]->screenX, v[0]->screenY}, {v[1]->screenX, v[1]->screenY},
            {v[2]->screenX, v[2]->screenY}, face.colour);
    } else {
      ClipAndFill(v, face.colour);
    }
  }
  BlendQueued();
}

void ShapeDrawer::ClipAndFill(const std::array<const ShapeVertex*, 3>& corners,
                              std::uint8_t colour) {
  // The clipper works on vertex records; the corners go in as pool records of their own.
  lists_.Reset();
  for (std::size_t k = 0; k < 3; ++k) {
    raster::MeshVertex* corner = pool_.Take();
    corner->screenX = corners[k]->screenX;
    corner->screenY = corners[k]->screenY;
    corner->outcode = corners[k]->outcode;
    lists_.one.vertex[k] = corner;
  }
  // A null result leaves nothing to draw. Otherwise the polygon is split into a fan around its
  // first point: four points give the triangles 0-1-2 and 0-2-3.
  if (const raster::PolygonList* polygon = raster::ClipToWindow(lists_, pool_, *c_.window)) {
    const auto point = [&](std::size_t i) {
      return ScreenPoint{static_cast<std::int16_t>(polygon->vertex[i]->screenX),
                         static_cast<std::int16_t>(polygon->vertex[i]->screenY)};
    };
    for (std::size_t i = 1; i + 1 < polygon->count; ++i) {
      Queue(point(0), point(i), point(i + 1), colour);
    }
  }
  // Queue has already worked the coordinates into edges of its own, so the pool's records can be
  // given back before the triangles are blended.
  lists_.Reset();
  pool_.Reset();
}

void ShapeDrawer::FillBlendTriangle(ScreenPoint a, ScreenPoint b, ScreenPoint c,
                                    std::uint8_t colour) {
  Queue(a, b, c, colour);
  BlendQueued();
}

void ShapeDrawer::BlendQueued() {
  // With nothing queued, queuedColour_ may be left from an earlier batch, so no column is looked
  // up.
  if (queuedCount_ == 0) return;
  c_.kernels->blendTriangles(c_.frame.data(), std::span(queued_.data(), queuedCount_),
                             BlendColumn(queuedColour_));
  queuedCount_ = 0;
}

// Sorts the corners from top to bottom; three exchanges are enough for three points. When the top
// two share a row, the left one becomes `a`, because the left edge starts there and the right edge
// at `b`.
void ShapeDrawer::Queue(ScreenPoint a, ScreenPoint b, ScreenPoint c, std::uint8_t colour) {
  Order(a, b);
  Order(b, c);
  Order(a, b);
  if (a.screenY == b.screenY && b.screenX < a.screenX) std::swap(a, b);
  // Coinciding top points or a triangle of a single row add nothing to the queue.
  if ((a.screenX == b.screenX && a.screenY == b.screenY) || a.screenY == c.screenY) return;

  const raster::DivisionTable& div = c_.division;
  const std::int32_t sAB = div.Div(b.screenX - a.screenX, b.screenY - a.screenY);
  const std::int32_t sAC = div.Div(c.screenX - a.screenX, c.screenY - a.screenY);
  const std::int32_t sBC = div.Div(c.screenX - b.screenX, c.screenY - b.screenY);

  // 16.16 edges whose integer part is a FrameBuffer offset; the low half starts at the
  // row, not 0, and the right edge is biased by almost half a pixel.
  const auto start = [](ScreenPoint p) {
    return (static_cast<std::uint32_t>(p.screenX) << 16) + static_cast<std::uint32_t>(p.screenY);
  };
  const std::uint32_t left = start(a);
  const std::uint32_t right = (a.screenY < b.screenY ? left : start(b)) + 0x7FFF;
  // For a point at (100, 50) the row adds 16000, so the edge's integer part is 16100. The shifted
  // product fits 32 bits only for rows up to 204.
  const std::uint32_t rowOffset = (static_cast<std::uint32_t>(a.screenY) * 320) << 16;

  // The kernel takes one colour column per call, so a new colour sends the old batch out first.
  // This has to happen before queuedColour_ changes, as BlendQueued reads it.
  if (queuedCount_ == queued_.size() || (queuedCount_ > 0 && colour != queuedColour_)) {
    BlendQueued();
  }
  queuedColour_ = colour;
  // Above `b` the edges part from the top, so the smaller slope is the left one; below it they
  // meet at `c`, so the larger one is. For (10,0), (0,10), (20,20) the left edge moves by -1 and
  // then 2 pixels a row, the right by 0.5 throughout. A part without rows never applies its
  // slopes.
  queued_[queuedCount_++] = {left + rowOffset,
                             right + rowOffset,
                             {{{std::min(sAB, sAC), std::max(sAB, sAC), b.screenY - a.screenY},
                               {std::max(sAC, sBC), std::min(sAC, sBC), c.screenY - b.screenY}}}};
}

const std::uint8_t* ShapeDrawer::BlendColumn(std::uint8_t colour) {
  std::array<std::uint8_t, 256>& column = columns_[colour];
  // A gathered column is kept for the drawer's lifetime, so later changes to the blend table do
  // not reach it. For colour 3, the entry for pixel 2 comes from byte 515.
  if (!gathered_[colour]) {
    for (std::size_t p = 0; p < 256; ++p) column[p] = c_.blend[p * 256 + colour];
    gathered_[colour] = true;
  }
  return column.data();
}

}  // namespace tidemark::part3
