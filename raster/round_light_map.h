// The light map seen as what it is, a round highlight: its level is a step function of the
// squared distance from its centre. The part-2 light pass can then compute a level with a
// few byte permutes instead of looking it up, where a 64 KB table look-up per pixel is the
// slow part (vector gathers).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "raster/light_map.h"

namespace tidemark::raster {

class RoundLightMap {
 public:
  // The model of `map`, when every one of its 65,536 levels is the model's; none otherwise
  // (a map built another way is looked up as it stands).
  static std::optional<RoundLightMap> Of(std::span<const std::uint8_t, kLightMapBytes> map);

  // How far texel column (or row) t lies from the centre line between 127 and 128, in the
  // map's distance units (16384 / 80 per texel, truncated): 204 for 127 and 128, 26214 for
  // 0 and 255.
  static std::uint16_t Offset(std::uint8_t t);
  // Offset is ((texels << 8) * kOffsetFactor) >> 16: 52429 / 256 is 204.80078, too little
  // more than 204.8 to carry any product past an integer (their fractions are fifths).
  static constexpr std::uint16_t kOffsetFactor = 52429;
  static std::uint32_t SquaredDistance(std::uint8_t u, std::uint8_t v);

  // The squared distance in 16 bits: moved by bias() and shifted right by kKeyShift, the
  // bias chosen so that no two levels share a key.
  static constexpr int kKeyShift = 15;
  std::uint16_t Key(std::uint8_t u, std::uint8_t v) const;

  // Keys fall into 128 buckets, each holding at most one boundary between levels: below
  // kNearKeys, near the centre where the rings are thin, buckets of 32 keys; beyond, of
  // 256, the last bucket taking every key past it. Fine is a key's place in its bucket.
  static constexpr std::uint16_t kNearKeys = 1024;
  static constexpr int kNearShift = 5, kFarShift = 8;
  // What a far key's bucket adds to key >> kFarShift, so the far buckets follow the near.
  static constexpr int kFarStart = (kNearKeys >> kNearShift) - (kNearKeys >> kFarShift);
  static constexpr int kBuckets = 128;
  static std::uint8_t Bucket(std::uint16_t key);
  static std::uint8_t Fine(std::uint16_t key);

  // The level at (u, v): levels()[steps()[b] + (Fine >= thresholds()[b])], counted modulo
  // 256, for its key's bucket b. A bucket without a boundary holds one step too few and
  // threshold 0.
  std::uint8_t Level(std::uint8_t u, std::uint8_t v) const;

  std::uint32_t bias() const { return bias_; }
  const std::array<std::uint8_t, kBuckets>& steps() const { return steps_; }
  const std::array<std::uint8_t, kBuckets>& thresholds() const { return thresholds_; }
  // 64 entries, so a byte permute reads it whole.
  const std::array<std::uint8_t, 64>& levels() const { return levels_; }

 private:
  RoundLightMap() = default;

  std::uint32_t bias_ = 0;
  alignas(64) std::array<std::uint8_t, kBuckets> steps_{};
  alignas(64) std::array<std::uint8_t, kBuckets> thresholds_{};
  alignas(64) std::array<std::uint8_t, 64> levels_{};
};

}  // namespace tidemark::raster
