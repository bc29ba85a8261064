// RoundLightMap's levels computed in AVX-512 lanes (BW, VL, VBMI) from light-map
// coordinates held as 16-bit lanes: 64 pixels at a time, with byte permutes and no table
// reads. Inline for callers compiled with TIDEMARK_AVX512 themselves, which run only at
// the AVX-512 level.
#pragma once

#include "forms/x86.h"

#if TIDEMARK_FORMS_X86
#include "raster/round_light_map.h"

namespace tidemark::raster::round_avx512 {

// The low bytes of the 16-bit lanes of two vectors, in lane order.
TIDEMARK_AVX512 inline __m512i LowBytes(__m512i a, __m512i b) {
  const __m512i even = _mm512_set_epi8(
      126, 124, 122, 120, 118, 116, 114, 112, 110, 108, 106, 104, 102, 100, 98, 96, 94, 92, 90, 88,
      86, 84, 82, 80, 78, 76, 74, 72, 70, 68, 66, 64, 62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42,
      40, 38, 36, 34, 32, 30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
  return _mm512_permutex2var_epi8(a, even, b);
}

// RoundLightMap::Offset of 32 coordinates (16-bit lanes, 0 to 255).
TIDEMARK_AVX512 inline __m512i Offsets(__m512i t) {
  const __m512i texels = _mm512_max_epi16(_mm512_sub_epi16(_mm512_set1_epi16(128), t),
                                          _mm512_sub_epi16(t, _mm512_set1_epi16(127)));
  return _mm512_mulhi_epu16(
      _mm512_slli_epi16(texels, 8),
      _mm512_set1_epi16(static_cast<std::int16_t>(RoundLightMap::kOffsetFactor)));
}

// RoundLightMap::Key of 32 pixels at u, v. Each squared distance is one multiply-add of
// the interleaved offsets; the pack undoes the interleave's order.
TIDEMARK_AVX512 inline __m512i RoundKeys(const RoundLightMap& round, __m512i u, __m512i v) {
  const __m512i du = Offsets(u), dv = Offsets(v);
  const __m512i first = _mm512_unpacklo_epi16(du, dv), second = _mm512_unpackhi_epi16(du, dv);
  const __m512i bias = _mm512_set1_epi32(static_cast<std::int32_t>(round.bias()));
  const auto key = [&](__m512i pairs) TIDEMARK_AVX512 {
    return _mm512_srli_epi32(_mm512_add_epi32(_mm512_madd_epi16(pairs, pairs), bias),
                             RoundLightMap::kKeyShift);
  };
  return _mm512_packus_epi32(key(first), key(second));
}

// RoundLightMap::Bucket and Fine of 32 keys (16-bit lanes).
TIDEMARK_AVX512 inline __m512i Buckets(__m512i key, __mmask32 near) {
  using R = RoundLightMap;
  const __m512i far = _mm512_min_epu16(
      _mm512_add_epi16(_mm512_srli_epi16(key, R::kFarShift), _mm512_set1_epi16(R::kFarStart)),
      _mm512_set1_epi16(R::kBuckets - 1));
  return _mm512_mask_blend_epi16(near, far, _mm512_srli_epi16(key, R::kNearShift));
}
TIDEMARK_AVX512 inline __m512i Fines(__m512i key, __mmask32 near) {
  using R = RoundLightMap;
  return _mm512_and_si512(key,
                          _mm512_mask_blend_epi16(near, _mm512_set1_epi16((1 << R::kFarShift) - 1),
                                                  _mm512_set1_epi16((1 << R::kNearShift) - 1)));
}
TIDEMARK_AVX512 inline __mmask32 Near(__m512i key) {
  return _mm512_cmplt_epu16_mask(key, _mm512_set1_epi16(RoundLightMap::kNearKeys));
}

// The step counts of the pixels whose buckets and fines are in the bytes of `bucket`,
// `fine`: a step count and a threshold per bucket, each one 128-entry byte permute for all
// 64. A count's low six bits index RoundLightMap::levels().
TIDEMARK_AVX512 inline __m512i CountsOf(const RoundLightMap& round, __m512i bucket, __m512i fine) {
  const auto table = [&](const std::uint8_t* at) TIDEMARK_AVX512 {
    return _mm512_permutex2var_epi8(_mm512_loadu_si512(at), bucket, _mm512_loadu_si512(at + 64));
  };
  const __m512i steps = table(round.steps().data());
  return _mm512_mask_add_epi8(steps, _mm512_cmpge_epu8_mask(fine, table(round.thresholds().data())),
                              steps, _mm512_set1_epi8(1));
}

// The round map's step counts of 64 pixels at u0, v0 and u1, v1 (16-bit lanes): the
// level of a pixel is RoundLightMap::levels() at its count's low six bits.
TIDEMARK_AVX512 inline __m512i RoundCounts(const RoundLightMap& round, __m512i u0, __m512i v0,
                                           __m512i u1, __m512i v1) {
  const __m512i key0 = RoundKeys(round, u0, v0), key1 = RoundKeys(round, u1, v1);
  const __mmask32 near0 = Near(key0), near1 = Near(key1);
  return CountsOf(round, LowBytes(Buckets(key0, near0), Buckets(key1, near1)),
                  LowBytes(Fines(key0, near0), Fines(key1, near1)));
}

}  // namespace tidemark::raster::round_avx512

#endif
