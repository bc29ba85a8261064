// SortDepthList for lists of up to 256 entries in AVX-512 registers: each entry becomes
// one 32-bit word, its key's low 20 bits above its position, so the words are distinct
// and ascending word order is the radix sort's order (ties in list order). A bitonic
// network sorts the words in 16-lane registers; the entries are then read back in the
// order of the positions. Compiled for any x86-64 processor; called only where
// FastestSortForm() offers it.
// GCC 12 reports the undefined vectors inside its own AVX-512 intrinsics as uninitialised.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scene3d/depth_sort.h"

#define TIDEMARK_SORT_AVX512 __attribute__((target("avx512f")))

namespace tidemark::scene3d {
namespace {

constexpr std::size_t kLanes = 16;
static_assert(kNetworkEntries == 256);  // positions take the words' low 8 bits

TIDEMARK_SORT_AVX512 inline __m512i LaneIndex() {
  return _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
}

// Lanes whose index has bit `bit` set.
constexpr __mmask16 LanesWith(std::size_t bit) {
  std::uint32_t mask = 0;
  for (std::size_t l = 0; l < kLanes; ++l) mask |= ((l & bit) != 0 ? 1u : 0u) << l;
  return static_cast<__mmask16>(mask);
}

// One step inside each register: lane l against lane l ^ `partner`, the larger to the
// lanes with bit `high` set.
template <std::size_t R>
TIDEMARK_SORT_AVX512 inline void InRegisters(__m512i (&v)[R], std::size_t partner,
                                             std::size_t high) {
  const __m512i index = _mm512_xor_si512(LaneIndex(), _mm512_set1_epi32(static_cast<int>(partner)));
  const __mmask16 takeMax = LanesWith(high);
  for (__m512i& r : v) {
    const __m512i other = _mm512_permutexvar_epi32(index, r);
    r = _mm512_mask_max_epu32(_mm512_min_epu32(r, other), takeMax, r, other);
  }
}

// The first step of merging blocks of `blocks` registers: element i against the element
// mirrored in its block, the smaller to the first half.
template <std::size_t R>
TIDEMARK_SORT_AVX512 inline void Mirror(__m512i (&v)[R], std::size_t blocks) {
  const __m512i reverse = _mm512_xor_si512(LaneIndex(), _mm512_set1_epi32(15));
  for (std::size_t r = 0; r < R; ++r) {
    if ((r & (blocks / 2)) != 0) continue;
    const std::size_t s = r ^ (blocks - 1);
    const __m512i mirrored = _mm512_permutexvar_epi32(reverse, v[s]);
    const __m512i low = _mm512_min_epu32(v[r], mirrored);
    v[s] = _mm512_permutexvar_epi32(reverse, _mm512_max_epu32(v[r], mirrored));
    v[r] = low;
  }
}

// Register r against register r ^ `distance`, lane by lane.
template <std::size_t R>
TIDEMARK_SORT_AVX512 inline void AcrossRegisters(__m512i (&v)[R], std::size_t distance) {
  for (std::size_t r = 0; r < R; ++r) {
    if ((r & distance) != 0) continue;
    const __m512i low = _mm512_min_epu32(v[r], v[r + distance]);
    v[r + distance] = _mm512_max_epu32(v[r], v[r + distance]);
    v[r] = low;
  }
}

// Bitonic sort of 16 R words, ascending through the registers.
template <std::size_t R>
TIDEMARK_SORT_AVX512 inline void SortWords(__m512i (&v)[R]) {
  for (std::size_t block = 2; block <= kLanes * R; block *= 2) {
    if (block <= kLanes) {
      InRegisters(v, block - 1, block / 2);
    } else {
      Mirror(v, block / kLanes);
    }
    for (std::size_t step = block / 4; step > 0; step /= 2) {
      if (step >= kLanes) {
        AcrossRegisters(v, step / kLanes);
      } else {
        InRegisters(v, step, step);
      }
    }
  }
}

template <std::size_t R>
TIDEMARK_SORT_AVX512 void SortNetwork(std::span<DepthEntry> list, std::span<DepthEntry> buckets) {
  const std::size_t n = list.size();
  const __m512i keyDwords =
      _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
  __m512i v[R];
  for (std::size_t r = 0; r < R; ++r) {
    const std::size_t first = r * kLanes;
    const std::size_t count = first < n ? std::min(kLanes, n - first) : 0;
    const auto present = static_cast<__mmask16>((1u << count) - 1);
    const auto* at = reinterpret_cast<const std::int32_t*>(list.data() + first);
    const __m512i a = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(present), at);
    const __m512i b = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(present >> 8), at + 16);
    const __m512i keys = _mm512_permutex2var_epi32(a, keyDwords, b);
    const __m512i words =
        _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(keys, _mm512_set1_epi32(0xF'FFFF)), 8),
                        _mm512_add_epi32(LaneIndex(), _mm512_set1_epi32(static_cast<int>(first))));
    // Lanes past the end sort last.
    v[r] = _mm512_mask_mov_epi32(_mm512_set1_epi32(-1), present, words);
  }
  SortWords(v);
  alignas(64) std::uint32_t sorted[kLanes * R];
  for (std::size_t r = 0; r < R; ++r) _mm512_store_si512(sorted + kLanes * r, v[r]);
  std::memcpy(buckets.data(), list.data(), n * sizeof(DepthEntry));
  for (std::size_t i = 0; i < n; ++i) list[i] = buckets[sorted[i] & 0xFF];
}

}  // namespace

TIDEMARK_SORT_AVX512 void SortDepthListAvx512(std::span<DepthEntry> list,
                                              std::span<DepthEntry> buckets) {
  const std::size_t n = list.size();
  if (n <= 16) {
    SortNetwork<1>(list, buckets);
  } else if (n <= 32) {
    SortNetwork<2>(list, buckets);
  } else if (n <= 64) {
    SortNetwork<4>(list, buckets);
  } else if (n <= 128) {
    SortNetwork<8>(list, buckets);
  } else {
    SortNetwork<16>(list, buckets);
  }
}

}  // namespace tidemark::scene3d
