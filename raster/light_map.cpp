/*
 * Computes a round highlight by turning each texel's distance from the centre into an angle. The
 * angle indexes a cosine table and a steep power of it, and their weighted sum over an ambient
 * floor gives the level. The power table is built afresh for each map, while the cosine table is
 * built on first use and kept.
 */
#include "raster/light_map.h"

#include <cmath>

#include "raster/int_sqrt.h"

namespace tidemark::raster {
namespace {

constexpr int kCentre = 128;
constexpr int kDistanceDivisor = 80;
constexpr int kOne = 16384;  // the ambient floor
constexpr int kDiffuseWeight = 20;
constexpr int kSpecularWeight = 10;
constexpr int kPowerMultiplications = 50;
constexpr int kSqrtIterations = 30;

}  // namespace

const std::array<std::int16_t, kCosEntries>& CosTable() {
  static const std::array<std::int16_t, kCosEntries> table = [] {
    std::array<std::int16_t, kCosEntries> t{};
    for (std::size_t i = 0; i < kCosEntries; ++i) {
      t[i] =
          static_cast<std::int16_t>(std::lround(16384.0 * std::cos(static_cast<double>(i) / 256)));
    }
    return t;
  }();
  return table;
}

std::array<std::int16_t, kCosEntries> BuildPowerTable() {
  std::array<std::int16_t, kCosEntries> power{};
  const auto& cosine = CosTable();
  for (std::size_t i = 0; i < kCosEntries; ++i) {
    const std::int64_t c = cosine[i];
    std::int32_t p = cosine[i];
    for (int k = 0; k < kPowerMultiplications; ++k) {
      p = static_cast<std::int32_t>((p * c) >> 14);
    }
    power[i] = static_cast<std::int16_t>(p);
    // Every later entry is 0 as well (the array starts zeroed).
    if (p == 0) break;
  }
  return power;
}

// Texel (208, 128) lies 80 from the centre: r = 16384, i = 256 (1 radian), cosine 8852 and power
// 0, so 193424 >> 14 gives level 11. Negative cosines and indexes past the table end at the floor,
// level 1.
std::uint8_t LightLevel(int x, int y, const std::array<std::int16_t, kCosEntries>& power) {
  const std::int32_t dx = (x - kCentre) * kOne / kDistanceDivisor;
  const std::int32_t dy = (y - kCentre) * kOne / kDistanceDivisor;
  const std::uint32_t r = IntSqrt(static_cast<std::uint32_t>(dx * dx + dy * dy), kSqrtIterations);
  const std::uint32_t i = r >> 6;  // about 3.2 times the distance: 1/256 radian
  std::int32_t value = kOne;
  if (i < kCosEntries) {
    value = kDiffuseWeight * CosTable()[i] + kSpecularWeight * power[i] + kOne;
  }
  if (value < kOne) value = kOne;
  return static_cast<std::uint8_t>(value >> 14);
}

void BuildLightMap(std::span<std::uint8_t, kLightMapBytes> map) {
  const auto power = BuildPowerTable();
  const auto at = [&](int row, int column) -> std::uint8_t& {
    return map[static_cast<std::size_t>(row) * kLightMapSide + static_cast<std::size_t>(column)];
  };
  for (int y = 0; y < kCentre; ++y) {
    for (int x = 0; x <= y; ++x) at(y, x) = LightLevel(x, y, power);
  }
  // Row and column 128 repeat 127: the map mirrors about the line between 127 and 128.
  for (int r = 0; r <= kCentre; ++r) {
    // Row 128 was not computed above; r = 127 writes it through 255 - r, so r must rise. The level
    // at row 10, column 3 also goes to columns 3 and 252 of row 245, for example.
    for (int c = 0; c <= r; ++c) {
      const std::uint8_t level = at(r, c);
      at(r, 255 - c) = level;
      at(c, r) = level;
      at(c, 255 - r) = level;
      at(255 - r, c) = level;
      at(255 - r, 255 - c) = level;
      at(255 - c, r) = level;
      at(255 - c, 255 - r) = level;
    }
  }
}

}  // namespace tidemark::raster
