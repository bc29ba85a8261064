// The nearest-colour search and the two table rules written out plainly, to hold the
// program's faster versions against.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tidemark::video::reference {

// Scans all 256 entries by squared distance. The strict comparison keeps the lowest index on a
// tie, and the faster searches must do the same.
inline std::uint8_t Nearest(std::span<const std::uint8_t> palette, int r, int g, int b) {
  int best = 1 << 30;
  int bestIndex = 0;
  for (int i = 0; i < 256; ++i) {
    const int dr = palette[i * 3] - r, dg = palette[i * 3 + 1] - g, db = palette[i * 3 + 2] - b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < best) {
      best = d;
      bestIndex = i;
    }
  }
  return static_cast<std::uint8_t>(bestIndex);
}

// Each channel climbs in 8.8 fixed point from 0 at row 0 to about its own value at row 23, then
// towards 63 in ninths of what is left. A channel of 0 then steps by 63 x 256 / 9 = 1792, which is
// 7 a row, and ends at 56 in row 31.
inline std::vector<std::uint8_t> Shade(std::span<const std::uint8_t> palette) {
  std::vector<std::uint8_t> t(32 * 256);
  for (int c = 0; c < 256; ++c) {
    int acc[3] = {0, 0, 0}, step[3];
    for (int k = 0; k < 3; ++k) step[k] = palette[c * 3 + k] * 256 / 23;
    for (int row = 0; row < 32; ++row) {
      if (row == 23) {
        for (int k = 0; k < 3; ++k) step[k] = (63 - (acc[k] >> 8)) * 256 / 9;
      }
      t[row * 256 + c] = Nearest(palette, acc[0] >> 8, acc[1] >> 8, acc[2] >> 8);
      for (int k = 0; k < 3; ++k) acc[k] += step[k];
    }
  }
  return t;
}

inline std::vector<std::uint8_t> Blend(std::span<const std::uint8_t> palette) {
  std::vector<std::uint8_t> t(65'536);
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      // The average rounds down: 63 and 0 mix to 31.
      const auto mix = [&](int k) { return (palette[a * 3 + k] + palette[b * 3 + k]) >> 1; };
      t[a * 256 + b] = Nearest(palette, mix(0), mix(1), mix(2));
    }
  }
  return t;
}

}  // namespace tidemark::video::reference
