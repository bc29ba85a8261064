// The vertex record the raster stages read and the clipper creates: a 3D object's vertex
// as the part-1 frame rewrites it in place every frame, and the record part 3's flat shapes
// copy their corners into to clip.
#pragma once

#include <cstdint>

namespace tidemark::raster {

struct MeshVertex {
  std::int16_t x, y, z;  // model position
  std::int16_t X, Y, Z;  // camera space, per frame
  std::int32_t screenY, screenX;
  std::uint8_t behind;   // 1 when Z >= 0
  std::uint8_t outcode;  // kOutLeft | kOutRight | kOutAbove | kOutBelow
  std::uint16_t u, v;    // environment coordinates, 0..255
  std::int16_t nx, ny, nz;
};
// The arena's clip vertex pool keeps 36 bytes a record.
static_assert(sizeof(MeshVertex) <= 36);

}  // namespace tidemark::raster
