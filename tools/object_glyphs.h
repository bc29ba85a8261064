// The built-in 3D object: three block glyphs (V, L and M of the group name) as outlines
// of 33, 35 and 39 points, each extruded into a slab by two rings, with cap strip lists
// that climb each glyph's strokes as a ladder, one short, thin triangle a rung.
//
// The generator checks what the loader cannot: each outline is a simple polygon, each cap
// a proper triangulation of it, and the built mesh is closed, consistently wound and faces
// outward, so the back-face rule keeps exactly the faces seen from outside.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tidemark::tools {

inline constexpr std::size_t kObjectVertices = 214;
inline constexpr std::size_t kObjectFaces = 416;

struct GlyphPoint {
  int x, y;
};

// The outlines by number (1, 2, 3), as the description stores them.
std::vector<std::vector<GlyphPoint>> ObjectOutlines();

// One object description in the loader's format.
std::vector<std::uint8_t> MakeObjectDescription();

// The embedded object table: the offset of the one description, the end mark, then the
// description. Throws std::logic_error when a check fails.
std::vector<std::uint8_t> MakeObjectTable();

// Checks a triangle list (index triples into `outline`) is a proper triangulation of it;
// false with `problem` set otherwise.
bool IsTriangulation(const std::vector<GlyphPoint>& outline,
                     const std::vector<std::array<int, 3>>& triangles, std::string& problem);

}  // namespace tidemark::tools
