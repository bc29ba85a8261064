// Rows of a triangle over a light map with a round model (raster::RoundLightMap) in AVX-512
// lanes: the texel coordinates stepped in 16-bit lanes, each pixel's step count computed
// from the model with byte permutes and turned into the face colour's pixel by one more,
// each row stored under a mask. No table reads per pixel, so no gathers. The counts take a
// long chain of permutes, so short rows share a pass of 64 lanes. Compiled for any x86-64
// processor; called only at the AVX-512 level.
#pragma once

#include "forms/x86.h"

#if TIDEMARK_FORMS_X86
#include <array>
#include <bit>
#include <cstdint>

#include "raster/round_light_map.h"
#include "raster/round_light_map_avx512.h"

namespace tidemark::scene3d {

// What the lanes of a pass add to the texture coordinates of the first row's first pixel,
// worked out once a triangle half (see PassStepsOf): lane i of a row of 8, 16 or 32 lanes
// adds i modulo the row's lanes steps across (8.8, in 16-bit lanes; 32-lane rows also serve
// the two halves of a single row's 64), and row r adds r steps of the left edge (16.16, in
// 32-bit lanes).
struct PassSteps {
  __m512i alongU[3], alongV[3];  // rows of 8, 16 and 32 lanes
  __m512i rowsU, rowsV;
};

// What FillRoundRow and FillRoundRows take besides the rows: the texture step across a
// row (8.8), the model, the pixel of each of the model's 64 step counts: the colour's
// ShadeTable entry at the count's level (see CountPixels), and the pass steps.
struct RoundRowTables {
  std::uint16_t du, dv;
  const raster::RoundLightMap& round;
  alignas(64) std::array<std::uint8_t, 64> pixels;
  PassSteps steps;
};

// 0 to 31 in 16-bit lanes.
TIDEMARK_AVX512 inline __m512i LaneIndex() {
  return _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                          13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
}

// The pass steps of a triangle half whose texture steps (8.8) across a row are du, dv and
// whose left edge steps (16.16) by duLeft, dvLeft a row.
TIDEMARK_AVX512 inline PassSteps PassStepsOf(std::uint16_t du, std::uint16_t dv,
                                             std::int32_t duLeft, std::int32_t dvLeft) {
  const auto along = [&](int lanes, std::uint16_t step) TIDEMARK_AVX512 {
    return _mm512_mullo_epi16(_mm512_and_si512(LaneIndex(), _mm512_set1_epi16(lanes - 1)),
                              _mm512_set1_epi16(static_cast<std::int16_t>(step)));
  };
  const __m512i row = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return {{along(8, du), along(16, du), along(32, du)},
          {along(8, dv), along(16, dv), along(32, dv)},
          _mm512_mullo_epi32(row, _mm512_set1_epi32(duLeft)),
          _mm512_mullo_epi32(row, _mm512_set1_epi32(dvLeft))};
}

// RoundRowTables::pixels for the colour whose 256 ShadeTable levels are `column`: the
// column at the model's 64 levels, two 128-entry permutes, each level's eighth bit
// choosing. A pass then turns step counts into pixels with one permute.
TIDEMARK_AVX512 inline void CountPixels(const raster::RoundLightMap& round,
                                        const std::uint8_t* column,
                                        std::array<std::uint8_t, 64>& pixels) {
  const __m512i levels = _mm512_loadu_si512(round.levels().data());
  const __m512i low =
      _mm512_permutex2var_epi8(_mm512_loadu_si512(column), levels, _mm512_loadu_si512(column + 64));
  const __m512i high = _mm512_permutex2var_epi8(_mm512_loadu_si512(column + 128), levels,
                                                _mm512_loadu_si512(column + 192));
  _mm512_storeu_si512(pixels.data(),
                      _mm512_mask_blend_epi8(_mm512_movepi8_mask(levels), low, high));
}

// The pixels of 64 step counts.
TIDEMARK_AVX512 inline __m512i Shaded(__m512i counts, const RoundRowTables& t) {
  return _mm512_permutexvar_epi8(counts, _mm512_load_si512(t.pixels.data()));
}

// `count` (at least 1) pixels from `out` on, texture coordinates (8.8) u, v at the first,
// 64 at a time.
TIDEMARK_AVX512 inline void FillRoundRow(std::uint8_t* out, std::uint32_t count, std::uint16_t u,
                                         std::uint16_t v, const RoundRowTables& t) {
  const __m512i du32 = _mm512_set1_epi16(static_cast<std::int16_t>(t.du * 32));
  const __m512i dv32 = _mm512_set1_epi16(static_cast<std::int16_t>(t.dv * 32));
  __m512i u0 = _mm512_add_epi16(_mm512_set1_epi16(static_cast<std::int16_t>(u)), t.steps.alongU[2]);
  __m512i v0 = _mm512_add_epi16(_mm512_set1_epi16(static_cast<std::int16_t>(v)), t.steps.alongV[2]);
  for (;;) {
    const __m512i u1 = _mm512_add_epi16(u0, du32), v1 = _mm512_add_epi16(v0, dv32);
    const __m512i pixels = Shaded(raster::round_avx512::RoundCounts(
                                      t.round, _mm512_srli_epi16(u0, 8), _mm512_srli_epi16(v0, 8),
                                      _mm512_srli_epi16(u1, 8), _mm512_srli_epi16(v1, 8)),
                                  t);
    if (count <= 64) {
      _mm512_mask_storeu_epi8(out, _bzhi_u64(~std::uint64_t{0}, count), pixels);
      return;
    }
    _mm512_storeu_si512(out, pixels);
    out += 64;
    count -= 64;
    u0 = _mm512_add_epi16(u1, du32);
    v0 = _mm512_add_epi16(v1, dv32);
  }
}

// `rows` rows (2, 4 or 8) in one pass of 64 lanes, 64 / rows lanes each: row i has
// count[i] pixels (0 to 64 / rows) from out[i] on, its texture coordinates (8.8) at the
// first being bits 8 to 23 of the left edge's 16.16 coordinates u, v at the first row plus
// i of its steps.
template <int rows>
TIDEMARK_AVX512 inline void FillRoundRows(std::uint8_t* const out[rows],
                                          const std::uint32_t count[rows], std::int32_t u,
                                          std::int32_t v, const RoundRowTables& t) {
  static_assert(rows == 2 || rows == 4 || rows == 8);
  constexpr int lanes = 64 / rows;
  constexpr int shape = std::countr_zero(unsigned{lanes}) - 3;  // PassSteps' 8, 16, 32
  // The texels of the 32 lanes of half `half` of the pass: each row's start worked out in
  // a 32-bit lane, spread over the row's lanes, and stepped along them.
  const auto texels = [&](std::int32_t first, __m512i perRow, __m512i along,
                          int half) TIDEMARK_AVX512 {
    const __m512i edges = _mm512_srli_epi32(_mm512_add_epi32(_mm512_set1_epi32(first), perRow), 8);
    const __m512i lane = _mm512_add_epi16(LaneIndex(), _mm512_set1_epi16(32 * half));
    // Lane j takes the low word of row j / lanes's 32-bit lane.
    const __m512i word =
        _mm512_slli_epi16(_mm512_srli_epi16(lane, std::countr_zero(unsigned{lanes})), 1);
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_permutexvar_epi16(word, edges), along), 8);
  };
  const PassSteps& s = t.steps;
  const __m512i pixels = Shaded(
      raster::round_avx512::RoundCounts(
          t.round, texels(u, s.rowsU, s.alongU[shape], 0), texels(v, s.rowsV, s.alongV[shape], 0),
          texels(u, s.rowsU, s.alongU[shape], 1), texels(v, s.rowsV, s.alongV[shape], 1)),
      t);
  // Each row's lanes moved to the bottom, whole 64-bit elements at a time.
  const __m512i elements = _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0);
  for (int i = 0; i < rows; ++i) {
    const __m512i row = _mm512_permutexvar_epi64(
        _mm512_add_epi64(_mm512_set1_epi64(i * lanes / 8), elements), pixels);
    const std::uint32_t mask = _bzhi_u32(~std::uint32_t{0}, count[i]);
    if constexpr (lanes == 32) {
      _mm256_mask_storeu_epi8(out[i], mask, _mm512_castsi512_si256(row));
    } else {
      _mm_mask_storeu_epi8(out[i], static_cast<__mmask16>(mask), _mm512_castsi512_si128(row));
    }
  }
}

}  // namespace tidemark::scene3d

#endif
