#include "video/nearest_colour.h"

#include <algorithm>

namespace tidemark::video {
namespace {

int Square(int v) {
  return v * v;
}

int Distance(int r, int g, int b, Rgb t) {
  return Square(r - t.r) + Square(g - t.g) + Square(b - t.b);
}

// Smallest and largest squared distance from channel value p to any value in [lo, hi].
int NearSquare(int p, int lo, int hi) {
  return p < lo ? Square(lo - p) : p > hi ? Square(p - hi) : 0;
}
int FarSquare(int p, int lo, int hi) {
  return std::max(Square(p - lo), Square(p - hi));
}

}  // namespace

std::uint8_t NearestColour(std::span<const std::uint8_t, kPaletteBytes> palette, Rgb target) {
  int best = 0x7FFFFFFF;
  std::uint8_t bestIndex = 0;
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t* p = palette.data() + i * 3;
    const int d = Distance(p[0], p[1], p[2], target);
    if (d < best) {
      best = d;
      bestIndex = static_cast<std::uint8_t>(i);
      if (d == 0) break;
    }
  }
  return bestIndex;
}

NearestColourSearch::NearestColourSearch(std::span<const std::uint8_t, kPaletteBytes> palette) {
  std::copy(palette.begin(), palette.end(), palette_.begin());
  // A colour that repeats an earlier index can never win: only strictly nearer replaces.
  std::vector<Candidate> distinct;
  for (int i = 0; i < 256; ++i) {
    const Candidate c{palette_[i * 3], palette_[i * 3 + 1], palette_[i * 3 + 2],
                      static_cast<std::uint8_t>(i)};
    const bool seen = std::any_of(distinct.begin(), distinct.end(), [&](const Candidate& d) {
      return d.r == c.r && d.g == c.g && d.b == c.b;
    });
    if (!seen) distinct.push_back(c);
  }
  cellStart_.reserve(kCells + 1);
  for (int cell = 0; cell < kCells; ++cell) BuildCell(cell, distinct);
  cellStart_.push_back(static_cast<std::uint32_t>(candidates_.size()));
}

void NearestColourSearch::BuildCell(int cell, std::span<const Candidate> distinct) {
  constexpr int kSide = 1 << kCellBits;
  const int rLo = (cell / (kCellsPerAxis * kCellsPerAxis)) * kSide;
  const int gLo = (cell / kCellsPerAxis % kCellsPerAxis) * kSide;
  const int bLo = (cell % kCellsPerAxis) * kSide;
  const auto near = [&](const Candidate& c) {
    return NearSquare(c.r, rLo, rLo + kSide - 1) + NearSquare(c.g, gLo, gLo + kSide - 1) +
           NearSquare(c.b, bLo, bLo + kSide - 1);
  };
  const auto far = [&](const Candidate& c) {
    return FarSquare(c.r, rLo, rLo + kSide - 1) + FarSquare(c.g, gLo, gLo + kSide - 1) +
           FarSquare(c.b, bLo, bLo + kSide - 1);
  };
  // Every point of the cell lies within `bound` of some colour, so a colour whose nearest
  // possible distance exceeds it never wins there; ties stay in, so the first index wins.
  int bound = 0x7FFFFFFF;
  for (const Candidate& c : distinct) bound = std::min(bound, far(c));
  cellStart_.push_back(static_cast<std::uint32_t>(candidates_.size()));
  for (const Candidate& c : distinct) {
    if (near(c) <= bound) candidates_.push_back(c);
  }
}

std::uint8_t NearestColourSearch::Find(Rgb target) const {
  if (target.r > 63 || target.g > 63 || target.b > 63) return NearestColour(palette_, target);
  const int cell =
      ((target.r >> kCellBits) * kCellsPerAxis + (target.g >> kCellBits)) * kCellsPerAxis +
      (target.b >> kCellBits);
  const Candidate* c = candidates_.data() + cellStart_[cell];
  const Candidate* end = candidates_.data() + cellStart_[cell + 1];
  int best = 0x7FFFFFFF;
  std::uint8_t bestIndex = 0;
  for (; c != end; ++c) {
    const int d = Distance(c->r, c->g, c->b, target);
    if (d < best) {
      best = d;
      bestIndex = c->index;
      if (d == 0) break;
    }
  }
  return bestIndex;
}

}  // namespace tidemark::video
