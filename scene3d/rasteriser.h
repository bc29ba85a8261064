// The textured triangle filler of part 1: an affine mapping of the light map across the
// triangle, each texel turned into the face's colour at that brightness by ShadeTable.
// Edges and texture steps come from DivisionTable look-ups.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "forms/forms.h"
#include "raster/division_table.h"
#include "scene3d/mesh.h"

namespace tidemark::raster {
class RoundLightMap;
}

namespace tidemark::scene3d {

// How the pixels of a row are computed: one at a time, or four to a word with the
// processor's bit-extraction instruction (BMI2, at the AVX2 level), or, where the target
// carries the texture's round model, 64 lanes at a time with AVX-512 byte permutes, each
// level computed from the model and short rows sharing a pass (kRound; without a model it
// fills as kChunked). All give the same pixels.
enum class SpanFill : std::uint8_t { kPixelByPixel, kChunked, kRound };
inline constexpr std::array<forms::Form, 3> kSpanFillList = {{{"portable", forms::Level::kPortable},
                                                              {"chunked", forms::Level::kAvx2},
                                                              {"round", forms::Level::kAvx512}}};
inline constexpr forms::Loop kSpanFills{"span", kSpanFillList};
// The fill the program runs.
inline SpanFill ChosenSpanFill() {
  return forms::Chosen<SpanFill>(kSpanFills);
}

// The ShadeTable columns of the last few face colours, each level's entry at the level,
// so the chunked fill reads 256 contiguous bytes instead of a table strided by 256.
// Valid while the ShadeTable does not change: a frame's faces.
class RecentShadeColumns {
 public:
  using Column = std::array<std::uint8_t, 256>;
  // Entry l = shade[l * 256 + colour].
  static void Build(const std::uint8_t* shade, std::uint8_t colour, Column& column);
  // The column of `colour` in `shade`, built on first use.
  const std::uint8_t* For(const std::uint8_t* shade, std::uint8_t colour);

 private:
  static constexpr std::size_t kSlots = 4;
  std::array<Column, kSlots> columns_{};
  std::array<int, kSlots> colours_{-1, -1, -1, -1};
  const std::uint8_t* shade_ = nullptr;
  std::size_t next_ = 0;
};

struct RasterTarget {
  std::uint8_t* frame;          // FrameBuffer, 65,536 bytes
  const std::uint8_t* texture;  // 256 x 256 texels, (U, V) at V * 256 + U
  const std::uint8_t* shade;    // the 64 KB ShadeTable block: level * 256 + colour
  raster::DivisionTable division;
  std::uint8_t colour = 0;
  SpanFill fill = ChosenSpanFill();
  // Columns the chunked fill may take; without them it builds its column per triangle.
  RecentShadeColumns* columns = nullptr;
  // The texture's round model (every texel checked against it), where it has one.
  const raster::RoundLightMap* round = nullptr;
};

// Fills rows from the top vertex's row up to, not including, the bottom one's; in each
// row from the left edge's integer part up to, not including, the right edge's, which is
// biased by almost half a pixel. Vertices must lie inside 0..320 x 0..200.
void DrawTriangle(const RasterTarget& target, const MeshVertex& v0, const MeshVertex& v1,
                  const MeshVertex& v2);

}  // namespace tidemark::scene3d
