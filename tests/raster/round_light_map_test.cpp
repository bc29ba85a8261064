#include "raster/round_light_map.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "raster/light_map.h"

namespace tidemark::raster {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A map whose level is `level(squared distance)` at every texel.
Bytes RingMap(const std::function<std::uint8_t(std::uint32_t)>& level) {
  Bytes map(kLightMapBytes);
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) {
      map[static_cast<std::size_t>(v * 256 + u)] = level(RoundLightMap::SquaredDistance(
          static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v)));
    }
  }
  return map;
}

std::optional<RoundLightMap> ModelOf(const Bytes& map) {
  return RoundLightMap::Of(std::span<const std::uint8_t, kLightMapBytes>(map));
}

TEST(RoundLightMap, ModelsOnlyARoundMap) {
  Bytes map(kLightMapBytes);
  BuildLightMap(std::span<std::uint8_t, kLightMapBytes>(map));
  const auto round = ModelOf(map);
  ASSERT_TRUE(round.has_value());
  // The centre, a corner and a texel on the map's middle row, from the model.
  EXPECT_EQ(round->Level(127, 128), 30);
  EXPECT_EQ(round->Level(0, 0), 1);
  EXPECT_EQ(round->Level(128, 64), 14);

  // A single ring; a plain disc; two rings' edges in buckets of their own.
  const auto one = ModelOf(RingMap([](std::uint32_t) { return 5; }));
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->Level(0, 0), 5);
  EXPECT_EQ(one->Level(128, 127), 5);
  const auto disc = ModelOf(RingMap([](std::uint32_t s) { return s < 400'000'000 ? 9 : 2; }));
  ASSERT_TRUE(disc.has_value());
  EXPECT_EQ(disc->Level(128, 128), 9);
  EXPECT_EQ(disc->Level(0, 128), 2);
  EXPECT_TRUE(ModelOf(RingMap([](std::uint32_t s) {
    return s < 96u << 15 ? 3 : s < 160u << 15 ? 2 : 1;
  })));

  // One texel off its ring; more rings than the levels table holds; two rings' edges in
  // one bucket (keys 96 and 112 lie in the bucket of 96 to 127); a map that is not round.
  Bytes changed = map;
  changed[200 * 256 + 31] ^= 1;
  EXPECT_FALSE(ModelOf(changed));
  EXPECT_FALSE(ModelOf(RingMap([](std::uint32_t s) { return s / 20'000'000; }))) << "69 rings";
  EXPECT_FALSE(ModelOf(RingMap([](std::uint32_t s) {
    return s < 96u << 15 ? 3 : s < 112u << 15 ? 2 : 1;
  })));
  Bytes spread(kLightMapBytes);
  for (std::size_t i = 0; i < spread.size(); ++i) {
    spread[i] = static_cast<std::uint8_t>(1 + (i * 7 + i / 256) % 30);
  }
  EXPECT_FALSE(ModelOf(spread));
}

}  // namespace
}  // namespace tidemark::raster
