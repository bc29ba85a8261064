// IntSqrt: Newton's integer square root with a fixed number of iterations, shared by the
// object loader (7 iterations) and the light map (30).
#pragma once

#include <cstdint>

namespace tidemark::raster {

// Starts from 255; once past the first step the guess never falls below the root, so few
// iterations overestimate it. Never 0 after an iteration (x = 0 gives 1 after 7).
// Kept: the original's fixed counts (7 for the loader's normals, 30 for the light map),
// whose overestimates are in the normals and the light map's levels.
constexpr std::uint32_t IntSqrt(std::uint32_t x, int iterations) {
  std::uint32_t g = 255;
  for (int i = 0; i < iterations; ++i) {
    // x = 0 reaches 0 after eight iterations; the next division would fault, and the
    // program never asks for that many with x = 0.
    if (g == 0) break;
    g = static_cast<std::uint32_t>((std::uint64_t{x / g} + g) / 2);
  }
  return g;
}

}  // namespace tidemark::raster
