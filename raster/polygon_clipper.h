// Clipping of one face at a time: the pool of vertices that clipping creates, the two
// polygon lists that the stages read and write in turn, and the Sutherland-Hodgman
// clipper against the four edges of ScreenWindow. Part 1's textured faces and part 3's
// flat shapes both draw through it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "raster/screen_window.h"
#include "raster/vertex.h"

namespace tidemark::raster {

inline constexpr std::size_t kClipPoolRecords = 48;
inline constexpr std::size_t kPolygonListEntries = 24;

// Created vertices, handed out in order and given back all at once at the end of a face.
class ClipVertexPool {
 public:
  // `records` is the arena's block of kClipPoolRecords records.
  explicit ClipVertexPool(MeshVertex* records) : records_(records) {}
  // The next record, or nullptr when all are in use.
  MeshVertex* Take() { return used_ < kClipPoolRecords ? &records_[used_++] : nullptr; }
  void Reset() { used_ = 0; }
  std::size_t used() const { return used_; }

 private:
  MeshVertex* records_;
  std::size_t used_ = 0;
};

// A polygon as references to vertex records.
struct PolygonList {
  std::array<MeshVertex*, kPolygonListEntries> vertex{};
  std::size_t count = 0;

  // False when the list is full (a polygon no face can produce).
  bool Add(MeshVertex* v) {
    if (count == kPolygonListEntries) return false;
    vertex[count++] = v;
    return true;
  }
};

// The two lists; between faces list one holds 3 entries and list two none.
struct PolygonLists {
  PolygonList one, two;
  void Reset() {
    one.count = 3;
    two.count = 0;
  }
};

// Clips the polygon in `lists.one` against left, right, top and bottom, in that order.
// Returns the surviving polygon (in one of the two lists), or nullptr when the right or
// the top stage leaves nothing. Texture coordinates are carried along.
const PolygonList* ClipToWindow(PolygonLists& lists, ClipVertexPool& pool,
                                const ScreenWindow& window);

}  // namespace tidemark::raster
