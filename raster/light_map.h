// LightMap: the 256x256 round highlight that shades part 1 (looked up with environment
// coordinates) and lights the invitation pages of part 2. Levels 1 to 30 index the rows
// of ShadeTable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tidemark::raster {

inline constexpr std::size_t kLightMapSide = 256;
inline constexpr std::size_t kLightMapBytes = kLightMapSide * kLightMapSide;
inline constexpr std::size_t kCosEntries = 513;

// Entry i = round(16384 cos(i / 256)), the angle in 1/256 radian up to 2 radians.
const std::array<std::int16_t, kCosEntries>& CosTable();

// 16384 cos(i / 256)^51 by fifty 14-bit products, 0 from the first entry that reaches 0.
std::array<std::int16_t, kCosEntries> BuildPowerTable();

// The brightness level of texel (x, y), each 0..255.
std::uint8_t LightLevel(int x, int y, const std::array<std::int16_t, kCosEntries>& power);

// Fills `map` (row-major, texel (U, V) at V * 256 + U): one eighth computed, the rest
// mirrored from it.
void BuildLightMap(std::span<std::uint8_t, kLightMapBytes> map);

}  // namespace tidemark::raster
