// The triangle mesh of one 3D object as the loader builds it and the part-1 frame uses
// it: vertex and face records kept in the arena and rewritten in place every frame.
#pragma once

#include <cstdint>
#include <span>

namespace tidemark::scene3d {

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

struct MeshFace {
  std::uint16_t vertex[3];  // indices into the object's vertices, in winding order
  std::uint8_t clipSummary;
  std::uint8_t behindCount;
  std::int16_t nx, ny, nz;
  std::uint8_t colour;
};

// Outcode bits: where a projected point lies relative to the window.
inline constexpr std::uint8_t kOutLeft = 1;
inline constexpr std::uint8_t kOutRight = 2;
inline constexpr std::uint8_t kOutAbove = 4;
inline constexpr std::uint8_t kOutBelow = 8;

// One loaded object: its vertex and face arrays.
struct Object3D {
  std::span<MeshVertex> vertices;
  std::span<MeshFace> faces;
};

}  // namespace tidemark::scene3d
