// The triangle mesh of one 3D object as the loader builds it and the part-1 frame uses
// it: vertex and face records kept in the arena and rewritten in place every frame.
#pragma once

#include <cstdint>
#include <span>

#include "raster/vertex.h"

namespace tidemark::scene3d {

// The mesh's vertices are the raster stages' records.
using raster::MeshVertex;

struct MeshFace {
  std::uint16_t vertex[3];  // indices into the object's vertices, in winding order
  std::uint8_t clipSummary;
  std::uint8_t behindCount;
  std::int16_t nx, ny, nz;
  std::uint8_t colour;
};

// One loaded object: its vertex and face arrays.
struct Object3D {
  std::span<MeshVertex> vertices;
  std::span<MeshFace> faces;
};

}  // namespace tidemark::scene3d
