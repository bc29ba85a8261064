#include "raster/round_light_map.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace tidemark::raster {
namespace {

constexpr std::uint32_t kKeyStep = std::uint32_t{1} << RoundLightMap::kKeyShift;

// The squared distances at which one level is met, nearest and farthest.
struct Ring {
  std::uint8_t level;
  std::uint32_t nearest, farthest;
};

// The map's levels from the centre out, when they lie in rings that do not overlap.
std::optional<std::vector<Ring>> RingsOf(std::span<const std::uint8_t, kLightMapBytes> map) {
  std::array<Ring, 256> byLevel;
  for (std::size_t level = 0; level < byLevel.size(); ++level) {
    byLevel[level] = {static_cast<std::uint8_t>(level), std::numeric_limits<std::uint32_t>::max(),
                      0};
  }
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) {
      Ring& ring = byLevel[map[static_cast<std::size_t>(v * 256 + u)]];
      const std::uint32_t s = RoundLightMap::SquaredDistance(static_cast<std::uint8_t>(u),
                                                             static_cast<std::uint8_t>(v));
      ring.nearest = std::min(ring.nearest, s);
      ring.farthest = std::max(ring.farthest, s);
    }
  }
  std::vector<Ring> rings;
  for (const Ring& ring : byLevel) {
    if (ring.farthest >= ring.nearest) rings.push_back(ring);
  }
  std::sort(rings.begin(), rings.end(),
            [](const Ring& a, const Ring& b) { return a.nearest < b.nearest; });
  for (std::size_t i = 1; i < rings.size(); ++i) {
    if (rings[i].nearest <= rings[i - 1].farthest) return std::nullopt;
  }
  return rings;
}

// A bias that puts a key step between every two neighbouring rings.
std::optional<std::uint32_t> SeparatingBias(const std::vector<Ring>& rings) {
  for (std::uint32_t bias = 0; bias < kKeyStep; ++bias) {
    const auto separated = [&](std::size_t i) {
      return (rings[i - 1].farthest + bias) >> RoundLightMap::kKeyShift <
             (rings[i].nearest + bias) >> RoundLightMap::kKeyShift;
    };
    bool all = true;
    for (std::size_t i = 1; i < rings.size() && all; ++i) all = separated(i);
    if (all) return bias;
  }
  return std::nullopt;
}

}  // namespace

std::uint16_t RoundLightMap::Offset(std::uint8_t t) {
  // Texels from the centre line, 1 to 128, times 16384 / 80 = 204.8, truncated; texels << 8
  // fits 16 bits, as a vector lane takes it.
  const int texels = std::max(128 - t, t - 127);
  return static_cast<std::uint16_t>(((texels << 8) * kOffsetFactor) >> 16);
}

std::uint32_t RoundLightMap::SquaredDistance(std::uint8_t u, std::uint8_t v) {
  const std::uint32_t du = Offset(u), dv = Offset(v);
  return du * du + dv * dv;
}

std::uint16_t RoundLightMap::Key(std::uint8_t u, std::uint8_t v) const {
  return static_cast<std::uint16_t>((SquaredDistance(u, v) + bias_) >> kKeyShift);
}

std::uint8_t RoundLightMap::Bucket(std::uint16_t key) {
  if (key < kNearKeys) return static_cast<std::uint8_t>(key >> kNearShift);
  return static_cast<std::uint8_t>(std::min(kBuckets - 1, kFarStart + (key >> kFarShift)));
}

std::uint8_t RoundLightMap::Fine(std::uint16_t key) {
  const int shift = key < kNearKeys ? kNearShift : kFarShift;
  return static_cast<std::uint8_t>(key & ((1 << shift) - 1));
}

std::uint8_t RoundLightMap::Level(std::uint8_t u, std::uint8_t v) const {
  const std::uint16_t key = Key(u, v);
  const std::uint8_t b = Bucket(key);
  const auto count = static_cast<std::uint8_t>(steps_[b] + (Fine(key) >= thresholds_[b] ? 1 : 0));
  return levels_[count & 63];
}

std::optional<RoundLightMap> RoundLightMap::Of(std::span<const std::uint8_t, kLightMapBytes> map) {
  const auto rings = RingsOf(map);
  if (!rings || rings->size() > 64) return std::nullopt;
  const auto bias = SeparatingBias(*rings);
  if (!bias) return std::nullopt;
  RoundLightMap m;
  m.bias_ = *bias;
  // The boundary keys, where each ring after the first begins; the last bucket takes the
  // keys past it unordered, so no boundary may lie in it.
  std::array<int, kBuckets> inBucket{};
  for (std::size_t i = 0; i < rings->size(); ++i) {
    m.levels_[i] = (*rings)[i].level;
    if (i == 0) continue;
    const auto key = static_cast<std::uint16_t>(((*rings)[i].nearest + *bias) >> kKeyShift);
    const std::uint8_t b = Bucket(key);
    if (b == kBuckets - 1 || ++inBucket[b] > 1) return std::nullopt;
    m.thresholds_[b] = Fine(key);
  }
  std::fill(m.levels_.begin() + static_cast<std::ptrdiff_t>(rings->size()), m.levels_.end(),
            rings->back().level);
  int before = 0;  // boundaries in the buckets before
  for (int b = 0; b < kBuckets; ++b) {
    m.steps_[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(before - 1 + inBucket[b]);
    before += inBucket[b];
  }
  // Every texel must be the model's: that check is what makes the model safe to use.
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) {
      if (m.Level(static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v)) !=
          map[static_cast<std::size_t>(v * 256 + u)])
        return std::nullopt;
    }
  }
  return m;
}

}  // namespace tidemark::raster
