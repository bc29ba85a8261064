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
// inside it, in index order.
class NearestColourSearch {
 public:
  explicit NearestColourSearch(std::span<const std::uint8_t, kPaletteBytes> palette);

  std::uint8_t Find(Rgb target) const;

 private:
  struct Candidate {
    std::uint8_t r, g, b, index;
  };
  static constexpr int kCellBits = 3;
  static constexpr int kCellsPerAxis = 64 >> kCellBits;
  static constexpr int kCells = kCellsPerAxis * kCellsPerAxis * kCellsPerAxis;

  void BuildCell(int cell, std::span<const Candidate> distinct);

  std::array<std::uint8_t, kPaletteBytes> palette_;
  std::vector<std::uint32_t> cellStart_;  // kCells + 1 offsets into candidates_
  std::vector<Candidate> candidates_;
};

}  // namespace tidemark::video
