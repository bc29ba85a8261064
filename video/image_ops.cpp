#include "video/image_ops.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "raster/int_sqrt.h"

namespace tidemark::video {
namespace {

constexpr std::uint32_t kClearBytes = 65'532;
constexpr int kLastColumn = 319;
constexpr int kMaxSmoothWidth = 320;  // the images' width: wider ones take the plain loop
constexpr int kLastRow = 199;

// The neighbours of column x and row y on an image that wraps round its edges.
struct Wrapped {
  int left, right, above, below;  // columns and rows
};

// On a 320-pixel row, x = 0 has left neighbour 319 and x = 319 has right neighbour 0.
Wrapped Around(int x, int y, int w, int h) {
  return {x == 0 ? w - 1 : x - 1, x == w - 1 ? 0 : x + 1, y == 0 ? h - 1 : y - 1,
          y == h - 1 ? 0 : y + 1};
}

// One bit for each edge a point lies beyond; (-5, 210) gives kLeft + kBottom = 5.
enum Outcode : int { kLeft = 1, kRight = 2, kBottom = 4, kTop = 8 };

int OutcodeOf(std::int16_t x, std::int16_t y) {
  int code = 0;
  if (x < 0) {
    code |= kLeft;
  } else if (x > kLastColumn) {
    code |= kRight;
  }
  if (y < 0) {
    code |= kTop;
  } else if (y > kLastRow) {
    code |= kBottom;
  }
  return code;
}

// a + (b x c) / d with 16-bit operands, a 32-bit product and a quotient truncated to zero.
std::int16_t Interpolate(std::int16_t a, int b, int c, int d) {
  // The differences arrive as int and are cut to 16 bits before multiplying, so very long segments
  // wrap.
  const std::int32_t product =
      std::int32_t{static_cast<std::int16_t>(b)} * std::int32_t{static_cast<std::int16_t>(c)};
  return static_cast<std::int16_t>(a + product / std::int32_t{static_cast<std::int16_t>(d)});
}

struct Segment {
  std::int16_t x0, y0, x1, y1;
};

// Cohen-Sutherland against 0..319 x 0..199; false when nothing is left.
bool Clip(Segment& s) {
  for (;;) {
    const int c0 = OutcodeOf(s.x0, s.y0);
    const int c1 = OutcodeOf(s.x1, s.y1);
    if ((c0 | c1) == 0) return true;
    // Both ends lie beyond the same edge, so no part can be visible.
    if ((c0 & c1) != 0) return false;
    // Each turn moves one end to one edge and then recomputes the codes, as the moved end may
    // still lie beyond another edge.
    const bool first = c0 != 0;
    const int code = first ? c0 : c1;
    std::int16_t x = 0;
    std::int16_t y = 0;
    // The other end is not beyond the chosen edge, so the two coordinates differ and the divisor
    // is not zero. For (-10, 0) to (10, 20), y becomes 0 + 20 * 10 / 20 = 10.
    if (code & kLeft) {
      y = Interpolate(s.y0, s.y1 - s.y0, 0 - s.x0, s.x1 - s.x0);
      x = 0;
    } else if (code & kRight) {
      y = Interpolate(s.y0, s.y1 - s.y0, kLastColumn - s.x0, s.x1 - s.x0);
      x = kLastColumn;
    } else if (code & kTop) {
      x = Interpolate(s.x0, s.x1 - s.x0, 0 - s.y0, s.y1 - s.y0);
      y = 0;
    } else {
      x = Interpolate(s.x0, s.x1 - s.x0, kLastRow - s.y0, s.y1 - s.y0);
      y = kLastRow;
    }
    (first ? s.x0 : s.x1) = x;
    (first ? s.y0 : s.y1) = y;
  }
}

void Plot(Image image, int x, int y, std::uint8_t colour) {
  image[static_cast<std::uint32_t>(y * 320 + x) & 0xFFFF] = colour;
}

}  // namespace

std::uint16_t ImageRandom::operator()(std::uint16_t min, std::uint16_t max) {
  // Adds a constant, then rotates right by three bits. From the seed 0x1111 the sum is 0xA359 and
  // the new state 0x346B.
  const auto sum = static_cast<std::uint16_t>(state + 0x9248);
  state = static_cast<std::uint16_t>((sum >> 3) | (sum << 13));
  const std::uint32_t span = static_cast<std::uint16_t>(max - min);
  // Scales the state instead of taking a remainder: state 0x346B (13419) with a span of 100 gives
  // 1341900 >> 16 = 20. The largest product still fits in 32 bits.
  return static_cast<std::uint16_t>(min + ((span * state) >> 16));
}

void Clear(Image image) {
  // The last four bytes of the buffer keep their values.
  std::fill(image.begin(), image.begin() + kClearBytes, std::uint8_t{0});
}

void Scatter(Image image, ImageRandom& random, int count, std::uint16_t range, std::uint8_t value) {
  for (int i = 0; i < count; ++i) image[random(0, range)] = value;
}

void Grow(std::uint8_t* image, int w, int h, std::uint8_t from, std::uint8_t to) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // With `to` different from `from`, pixels set in this pass do not grow again, so the growth
      // is one pixel; equal values would spread onward within the pass.
      if (image[y * w + x] != from) continue;
      const Wrapped n = Around(x, y, w, h);
      for (const int row : {n.above, y, n.below}) {
        for (const int column : {n.left, x, n.right}) {
          std::uint8_t& p = image[row * w + column];
          if (p == 0) p = to;
        }
      }
    }
  }
}

namespace {

// One pixel of Smooth, with its wrapped neighbours.
inline void SmoothPixel(std::uint8_t* image, int w, int h, int x, int y, std::uint8_t centre,
                        std::uint8_t neighbour, std::uint16_t divisor) {
  const Wrapped n = Around(x, y, w, h);
  const std::uint8_t* row = image + y * w;
  const std::uint8_t* above = image + n.above * w;
  const std::uint8_t* below = image + n.below * w;
  const unsigned around = row[n.left] + row[n.right] + above[n.left] + above[x] +
                          above[n.right] + below[n.left] + below[n.right];
  const auto sum = static_cast<std::uint16_t>(centre * row[x] + neighbour * around);
  const unsigned value = sum / divisor;
  image[y * w + x] = static_cast<std::uint8_t>(value > 255 ? 255 : value);
}

// The columns between the edges of row `y`, with the divisor a constant. Each pixel takes
// its new left neighbour, so the row is a chain: everything else a pixel sums (its old
// self and right neighbour, the new row above, the old row below) is added up first, in
// a loop the compiler vectorises, and the chain is one add, a multiply for the division
// and a clamp a pixel.
template <unsigned kDivisor, unsigned kNeighbour>
void SmoothInterior(std::uint8_t* image, int w, int h, int y, std::uint8_t centre,
                    std::uint16_t* partial) {
  std::uint8_t* row = image + y * w;
  const std::uint8_t* above = image + (y == 0 ? h - 1 : y - 1) * w;
  const std::uint8_t* below = image + (y == h - 1 ? 0 : y + 1) * w;
  for (int x = 1; x < w - 1; ++x) {
    const unsigned others = row[x + 1] + above[x - 1] + above[x] + above[x + 1] +
                            below[x - 1] + below[x + 1];
    partial[x] = static_cast<std::uint16_t>(centre * row[x] + kNeighbour * others);
  }
  unsigned left = row[0];
  for (int x = 1; x < w - 1; ++x) {
    const auto sum = static_cast<std::uint16_t>(partial[x] + kNeighbour * left);
    const unsigned value = sum / kDivisor;
    left = value > 255 ? 255 : value;
    row[x] = static_cast<std::uint8_t>(left);
  }
}

}  // namespace

void Smooth(std::uint8_t* image, int w, int h, std::uint8_t centre, std::uint8_t neighbour,
            std::uint16_t divisor) {
  // The backgrounds and pages smooth with neighbours of weight 1 and a divisor of 9.
  if (divisor != 9 || neighbour != 1 || w < 3 || w > kMaxSmoothWidth || h < 2) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) SmoothPixel(image, w, h, x, y, centre, neighbour, divisor);
    }
    return;
  }
  std::array<std::uint16_t, kMaxSmoothWidth> partial;
  for (int y = 0; y < h; ++y) {
    SmoothPixel(image, w, h, 0, y, centre, neighbour, divisor);
    SmoothInterior<9, 1>(image, w, h, y, centre, partial.data());
    SmoothPixel(image, w, h, w - 1, y, centre, neighbour, divisor);
  }
}

void TwoBand(std::uint8_t* image, std::uint32_t count, std::int8_t threshold, std::uint8_t upper,
             std::uint8_t lower) {
  for (std::uint32_t i = 0; i < count; ++i) {
    // Byte 200 reads as -56, so a threshold of 0 puts it in the lower band.
    image[i] = static_cast<std::int8_t>(image[i]) < threshold ? lower : upper;
  }
}

void Emboss(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t count,
            std::uint8_t flat, std::uint8_t rise, std::uint8_t fall) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto here = static_cast<std::int8_t>(source[i]);
    const auto next = static_cast<std::int8_t>(source[i + 1]);
    // Both source bytes are read before the write, so destination may be the source itself.
    destination[i] = next == here ? flat : next < here ? fall : rise;
  }
}

void RadialFill(Image image, const RadialParameters& p, std::uint8_t baseColour,
                ImageRandom& random) {
  for (std::int16_t y = p.y0; y <= p.y1; ++y) {
    for (std::int16_t x = p.x0; x <= p.x1; ++x) {
      const std::int32_t dy = y - p.cy;
      const std::int32_t dx = x - p.cx;
      const auto d = static_cast<std::int32_t>(
          raster::IntSqrt(static_cast<std::uint32_t>(dy * dy + dx * dx), 7));
      const std::int32_t scaled = d * p.levels;
      std::int32_t value = p.levels - scaled / p.radius;
      // The remainder dithers between two neighbouring levels.
      if (random(0, static_cast<std::uint16_t>(p.radius)) > scaled % p.radius) ++value;
      image[static_cast<std::uint32_t>(y * 320 + x) & 0xFFFF] =
          static_cast<std::uint8_t>(value + baseColour);
    }
  }
}

void ClippedLine(Image image, std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                 std::uint8_t colour) {
  Segment s{x0, y0, x1, y1};
  if (!Clip(s)) return;
  // Top to bottom order lets y step by +1 only; xStep carries the direction of x.
  if (s.y0 > s.y1) {
    std::swap(s.x0, s.x1);
    std::swap(s.y0, s.y1);
  }
  const int dx = std::abs(s.x1 - s.x0);
  const int dy = s.y1 - s.y0;
  const int xStep = s.x1 >= s.x0 ? 1 : -1;
  int x = s.x0;
  int y = s.y0;
  if (dx >= dy) {
    // Since dx >= dy, both are zero here; clipping can also shrink a line to this.
    if (dx == 0) return;
    // Starting half a step below zero centres the steps: dx = 4, dy = 1 starts at -2 and moves y
    // down after the second pixel.
    int err = (dx >> 1) - dx;
    for (; x != s.x1; x += xStep) {
      Plot(image, x, y, colour);
      err += dy;
      if (err >= 0) {
        ++y;
        err -= dx;
      }
    }
  } else {
    // Here dy is greater than dx, so y advances on each pixel and the error decides when x moves.
    int err = (dy >> 1) - dy;
    for (; y != s.y1; ++y) {
      Plot(image, x, y, colour);
      err += dx;
      if (err >= 0) {
        x += xStep;
        err -= dy;
      }
    }
  }
  // Both loops stop before the end point, so it is drawn here.
  Plot(image, x, y, colour);
}

}  // namespace tidemark::video
