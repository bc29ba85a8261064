// The picture the display hands the host: 8-bit RGB, and the VGA DAC's 6-bit channels
// scaled to it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tidemark::platform {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 8-bit R, G, B triplets, row-major
};

using Rgb = std::array<std::uint8_t, 3>;

// 6-bit DAC value to 8 bits, repeating the top bits below so 63 becomes 255.
inline std::uint8_t Scale6To8(std::uint8_t v) {
  return static_cast<std::uint8_t>(v << 2 | v >> 4);
}
inline Rgb Scale6To8(const Rgb& dac) {
  return {Scale6To8(dac[0]), Scale6To8(dac[1]), Scale6To8(dac[2])};
}

inline void PutPixel(RgbImage& out, std::size_t pixel, const Rgb& c) {
  std::copy(c.begin(), c.end(), out.rgb.begin() + static_cast<std::ptrdiff_t>(pixel * 3));
}

}  // namespace tidemark::platform
