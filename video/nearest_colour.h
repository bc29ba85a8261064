// Nearest palette colour: the first index with the smallest sum of squared channel
// differences. Both table builders of the colour tables rest on it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "video/palette.h"

namespace tidemark::video {

// The search in its plain form: every index in order, stopping at the first exact match.
std::uint8_t NearestColour(std::span<const std::uint8_t, kPaletteBytes> palette, Rgb target);

// The same answers as NearestColour for every target, found faster: the colour cube is cut
// into cells, and each cell keeps only the palette colours that can be nearest to some point
// inside it. Cells are found by halving the cube, each half keeping a subset
// of its parent's colours, so building them costs little more than a few hundred searches.
class NearestColourSearch {
 public:
  explicit NearestColourSearch(std::span<const std::uint8_t, kPaletteBytes> palette);

  std::uint8_t Find(Rgb target) const;

 private:
  struct Candidate {
    std::uint8_t r, g, b, index;
  };
  struct Box {
    int r, g, b;  // the corner nearest to black
    int sizeBits;
  };
  static constexpr int kCellBits = 3;
  static constexpr int kCellsPerAxis = 64 >> kCellBits;
  static constexpr int kCells = kCellsPerAxis * kCellsPerAxis * kCellsPerAxis;

  static int CellOf(int r, int g, int b);
  void Subdivide(Box box, std::span<const Candidate> parent);

  std::array<std::uint8_t, kPaletteBytes> palette_;
  // Every cell's colours, one after another, a channel per array so the search loop runs
  // over several colours at once; each cell's run is padded with copies of its first colour.
  std::vector<std::uint32_t> cellStart_;
  std::vector<std::uint32_t> cellEnd_;
  std::vector<std::int16_t> red_, green_, blue_;
  std::vector<std::uint8_t> index_;
  // Channels above 63 would overflow the 16-bit distances: such a palette gets the plain search.
  bool plainOnly_ = false;
};

}  // namespace tidemark::video
