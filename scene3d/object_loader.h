// The 3D object description (outlines as signed bytes, rings that place them in space,
// strip lists that stitch rings and caps together) and the builder that turns it into a
// triangle mesh with vertex normals.
//
// A description from a file is outside input: ParseObject refuses, with the problem in
// words, everything the builder cannot take safely or would build wrongly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "scene3d/mesh.h"

namespace tidemark::scene3d {

inline constexpr int kMaxSections = 5;
inline constexpr int kMaxRings = 127;
inline constexpr int kStripSlots = 128;
inline constexpr int kOutlineNumbers = 128;  // 1..127 are used
inline constexpr std::size_t kMaxDescriptionBytes = 65'535;
// One depth-sort bucket holds 2,048 entries, and every face may fall into one bucket.
inline constexpr std::size_t kMaxFaces = 2'048;
// Vertex indices stay far inside 16 bits; a file's object is held to a smaller arena
// budget as well (kFileObjectArenaBytes).
inline constexpr std::size_t kMaxVertices = 4'096;
inline constexpr std::uint32_t kObjectTableEnd = 0x123456;

struct RingRecord {
  std::int16_t x, y, z;
  std::uint8_t a, b;  // angles 2a and 2b on the 512-step scale
  std::int8_t outline;
  std::uint8_t scale;
};

struct StripPair {
  std::uint8_t first, second;  // 1-based outline point numbers
};

struct SectionDescription {
  std::vector<RingRecord> rings;
  std::uint8_t closed = 0;  // 0 open (caps), 1 closed (joined back), else neither
  // By slot; a slot given twice keeps the later list. Undefined slots are empty.
  std::array<std::vector<StripPair>, kStripSlots> strips;
};

struct OutlinePoint {
  std::int8_t x, y;
};

struct ObjectDescription {
  std::vector<SectionDescription> sections;
  std::array<std::vector<OutlinePoint>, kOutlineNumbers> outlines;  // empty: not defined
  std::vector<std::uint8_t> colours;                                // one per section
  std::size_t length = 0;  // bytes the description occupies
};

// Reads one description from `bytes`; on failure returns nothing and sets `problem`.
std::optional<ObjectDescription> ReadDescription(std::span<const std::uint8_t> bytes,
                                                 std::string& problem);

struct BuiltMesh {
  std::vector<MeshVertex> vertices;
  std::vector<MeshFace> faces;
};

// Vertices, faces and normals. `sine` is the 641-entry SineTable. Refuses a description
// whose vertices or faces break the limits above, whose strip lists name points outside
// their outlines, or whose face normals would wrap in 16 bits.
std::optional<BuiltMesh> BuildMesh(const ObjectDescription& description,
                                   std::span<const std::int16_t> sine, std::string& problem);

// ReadDescription, then BuildMesh.
std::optional<BuiltMesh> ParseObject(std::span<const std::uint8_t> bytes,
                                     std::span<const std::int16_t> sine, std::string& problem);

// The descriptions of an embedded object table: offsets from the table's start, ended by
// kObjectTableEnd. Trusted data: an offset outside the table is a build fault and throws.
std::vector<std::span<const std::uint8_t>> ObjectTableEntries(std::span<const std::uint8_t> table);

}  // namespace tidemark::scene3d
