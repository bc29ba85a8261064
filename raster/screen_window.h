// The ScreenWindow that bounds drawing and background restoration, and the outcode bits
// that say where a projected point lies relative to it.
#pragma once

#include <cstdint>

namespace tidemark::raster {

// The half-open drawing rectangle and the projection centre.
struct ScreenWindow {
  std::int32_t xMin = 0;
  std::int32_t xMax = 320;
  std::int32_t yMin = 0;
  std::int32_t yMax = 200;
  std::int32_t centreX = 160;
  std::int32_t centreY = 100;
};

// Outcode bits: where a projected point lies relative to the window.
inline constexpr std::uint8_t kOutLeft = 1;
inline constexpr std::uint8_t kOutRight = 2;
inline constexpr std::uint8_t kOutAbove = 4;
inline constexpr std::uint8_t kOutBelow = 8;

}  // namespace tidemark::raster
