#include "video/nearest_colour.h"

#include <algorithm>
#include <array>

namespace tidemark::video {
namespace {

// Cell runs are padded to whole groups of this many colours.
constexpr std::size_t kLanes = 8;

int Square(int v) {
  return v * v;
}

int Distance(int r, int g, int b, Rgb t) {
  return Square(r - t.r) + Square(g - t.g) + Square(b - t.b);
}

// Smallest and largest squared distance from channel value p to any value in [lo, hi].
int NearSquare(int p, int lo, int hi) {
  return Square(std::max({lo - p, p - hi, 0}));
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

NearestColourSearch::NearestColourSearch(std::span<const std::uint8_t, kPaletteBytes> palette)
    : cellStart_(kCells), cellEnd_(kCells) {
  std::copy(palette.begin(), palette.end(), palette_.begin());
  plainOnly_ = std::any_of(palette.begin(), palette.end(), [](std::uint8_t v) { return v > 63; });
  if (plainOnly_) return;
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
  Subdivide({0, 0, 0, 6}, distinct);
}

int NearestColourSearch::CellOf(int r, int g, int b) {
  return ((r >> kCellBits) * kCellsPerAxis + (g >> kCellBits)) * kCellsPerAxis + (b >> kCellBits);
}

void NearestColourSearch::Subdivide(Box box, std::span<const Candidate> parent) {
  const int hi = (1 << box.sizeBits) - 1;
  const auto near = [&](const Candidate& c) {
    return NearSquare(c.r, box.r, box.r + hi) + NearSquare(c.g, box.g, box.g + hi) +
           NearSquare(c.b, box.b, box.b + hi);
  };
  const auto far = [&](const Candidate& c) {
    return FarSquare(c.r, box.r, box.r + hi) + FarSquare(c.g, box.g, box.g + hi) +
           FarSquare(c.b, box.b, box.b + hi);
  };
  // Every point of the box lies within `bound` of some colour, so a colour whose nearest
  // possible distance exceeds it never wins there; ties stay in, so the first index wins.
  // A part of the box can only drop colours, so the children start from this list.
  int bound = 0x7FFFFFFF;
  for (const Candidate& c : parent) bound = std::min(bound, far(c));
  std::vector<Candidate> kept;
  kept.reserve(parent.size());
  for (const Candidate& c : parent) {
    if (near(c) <= bound) kept.push_back(c);
  }
  if (box.sizeBits == kCellBits) {
    const int cell = CellOf(box.r, box.g, box.b);
    cellStart_[cell] = static_cast<std::uint32_t>(index_.size());
    while (kept.size() % kLanes != 0) kept.push_back(kept.front());
    for (const Candidate& c : kept) {
      red_.push_back(c.r);
      green_.push_back(c.g);
      blue_.push_back(c.b);
      index_.push_back(c.index);
    }
    cellEnd_[cell] = static_cast<std::uint32_t>(index_.size());
    return;
  }
  const int half = 1 << (box.sizeBits - 1);
  for (int i = 0; i < 8; ++i) {
    Subdivide({box.r + (i >> 2) * half, box.g + (i >> 1 & 1) * half, box.b + (i & 1) * half,
               box.sizeBits - 1},
              kept);
  }
}

std::uint8_t NearestColourSearch::Find(Rgb target) const {
  if (plainOnly_ || target.r > 63 || target.g > 63 || target.b > 63) {
    return NearestColour(palette_, target);
  }
  const int cell = CellOf(target.r, target.g, target.b);
  const std::uint32_t start = cellStart_[cell];
  const std::uint32_t count = cellEnd_[cell] - start;
  const std::int16_t* r = red_.data() + start;
  const std::int16_t* g = green_.data() + start;
  const std::int16_t* b = blue_.data() + start;
  // Distances fit 16 bits (at most 3 x 63 x 63), so the first loop runs eight colours per
  // step; the second finds the first of the nearest, as the plain search's order does.
  std::array<std::int16_t, 256 + kLanes> distance;
  const std::int16_t tr = target.r, tg = target.g, tb = target.b;
  std::int16_t best = 0x7FFF;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto d =
        static_cast<std::int16_t>(Square(r[i] - tr) + Square(g[i] - tg) + Square(b[i] - tb));
    distance[i] = d;
    best = std::min(best, d);
  }
  std::uint32_t first = 0;
  while (distance[first] > best) ++first;
  return index_[start + first];
}

}  // namespace tidemark::video
