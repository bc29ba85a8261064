// The flat shapes of part 3: small 2D meshes of coloured triangles, placed on a path,
// posed as turned and scaled copies, clipped to ScreenWindow and filled translucently,
// every covered pixel replaced through BlendTable by the colour halfway to the face's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "part3/frame.h"
#include "part3/pixel_kernels.h"
#include "raster/division_table.h"
#include "raster/polygon_clipper.h"
#include "raster/vertex.h"
#include "video/frame_buffer.h"
#include "video/sine_table.h"

namespace tidemark::part3 {

inline constexpr std::size_t kShapeEntries = 10;
inline constexpr std::size_t kBlendBytes = 65'536;

// The embedded shape table: for each of the ten entries a vertex count byte and its
// vertices (x, y as signed bytes), then a face count byte and its faces (three vertex
// indices and a colour). Only shapes 0, 1, 3 and 4 have any.
std::span<const std::uint8_t> ShapeTable();

struct ShapeVertex {
  std::int16_t modelX = 0, modelY = 0;
  std::int16_t screenX = 0, screenY = 0;  // written by PoseCopy
  std::uint8_t outcode = 0;               // raster::kOutLeft | kOutRight | kOutAbove | kOutBelow
};

// A face refers to its vertices by their index in the shape's own vertex array.
struct ShapeFace {
  std::array<std::uint8_t, 3> vertex{};
  std::uint8_t colour = 0;
};

struct FlatShape {
  std::span<ShapeVertex> vertices;
  std::span<ShapeFace> faces;
};
using FlatShapes = std::array<FlatShape, kShapeEntries>;

// Where a shape is and how it moves; the angles are 32-bit, a full turn is 2^25.
struct ShapeMotion {
  std::int16_t pathCentreX = 0, pathCentreY = 0;
  std::int16_t pathAmpX = 0, pathAmpY = 0;
  std::int16_t orbitX = 0, orbitY = 0;
  std::uint32_t pathAngleX = 0, pathAngleY = 0, spin = 0;
  std::int16_t pulseSize = 16;  // sixteenths of the natural size
};

// Takes `bytes` of the arena and returns where they are.
using ArenaBytes = std::function<std::uint8_t*(std::size_t bytes)>;

// The shapes of `table` that have vertices, their arrays taken from the arena.
FlatShapes BuildShapes(std::span<const std::uint8_t> table, const ArenaBytes& allocate);

struct ShapeCentre {
  std::int16_t x, y;
};
struct ScreenPoint {
  std::int16_t screenX, screenY;
};

// What drawing the shapes reads and writes.
struct ShapeCanvas {
  Frame frame;
  const raster::ScreenWindow* window;
  const std::int16_t* sine;   // SineTable, 641 entries
  const std::uint8_t* blend;  // BlendTable, 256 x 256
  raster::DivisionTable division;
  raster::MeshVertex* clipPool;  // the clip vertex pool's kClipPoolRecords records
  const PixelKernels* kernels = &ChosenKernels();  // the drawing loops the fill uses
};

class ShapeDrawer {
 public:
  explicit ShapeDrawer(const ShapeCanvas& canvas) : c_(canvas), pool_(canvas.clipPool) {}

  ShapeCentre PlaceShape(const ShapeMotion& motion) const;
  // Every vertex's screenX, screenY and outcode for the copy turned by `motion.spin`.
  void PoseCopy(FlatShape& shape, const ShapeMotion& motion, ShapeCentre centre) const;
  // All faces as the last PoseCopy left them, in table order, both windings.
  void DrawShape(const FlatShape& shape);
  // Blends the triangle's rows from the top vertex's down to, not including, the bottom
  // one's, and in each row from the left edge up to, not including, the right edge. The
  // vertices must lie inside the window.
  void FillBlendTriangle(ScreenPoint a, ScreenPoint b, ScreenPoint c, std::uint8_t colour);

 private:
  void ClipAndFill(const std::array<const ShapeVertex*, 3>& corners, std::uint8_t colour);
  // FillBlendTriangle's rows, kept to be blended with the others of the same colour in
  // one kernel call; the queue is blended when the colour changes, when it is full and
  // at the end of DrawShape.
  void Queue(ScreenPoint a, ScreenPoint b, ScreenPoint c, std::uint8_t colour);
  void BlendQueued();
  // BlendTable[p][colour] for every p, gathered once per colour so a span reads 256
  // neighbouring bytes rather than one byte in every 256.
  const std::uint8_t* BlendColumn(std::uint8_t colour);

  ShapeCanvas c_;
  std::array<std::array<std::uint8_t, 256>, 256> columns_;
  std::array<bool, 256> gathered_{};
  std::array<BlendTriangle, 32> queued_;
  std::size_t queuedCount_ = 0;
  std::uint8_t queuedColour_ = 0;
  raster::ClipVertexPool pool_;
  raster::PolygonLists lists_;
};

}  // namespace tidemark::part3
