// The light pass with AVX2, 32 pixels at a time. Compiled for any x86-64 processor and
// called only at the AVX2 level or above.
#include "forms/x86.h"

#if TIDEMARK_FORMS_X86
#include <array>

#include "video/invitation_pages_simd.h"

namespace tidemark::video {
namespace {

constexpr int kBlock = 32;

TIDEMARK_AVX2 inline __m256i Load(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// A light coordinate past 255 (negative ones read as unsigned included) becomes 0.
TIDEMARK_AVX2 inline __m256i Wrapped(__m256i c) {
  return _mm256_and_si256(c, _mm256_cmpeq_epi16(_mm256_srli_epi16(c, 8), _mm256_setzero_si256()));
}

// Light-map levels at eight 32-bit indices. The gather reads the aligned dword holding each
// level, so it never reads outside the map.
TIDEMARK_AVX2 inline __m256i GatherLevels(const std::uint8_t* lightMap, __m256i index) {
  const __m256i dword = _mm256_andnot_si256(_mm256_set1_epi32(3), index);
  const __m256i shift = _mm256_slli_epi32(_mm256_and_si256(index, _mm256_set1_epi32(3)), 3);
  const __m256i got = _mm256_i32gather_epi32(reinterpret_cast<const int*>(lightMap), dword, 1);
  return _mm256_and_si256(_mm256_srlv_epi32(got, shift), _mm256_set1_epi32(0xFF));
}

// Levels at sixteen 16-bit indices, as 16-bit lanes in pixel order.
TIDEMARK_AVX2 inline __m256i LookUp16(const std::uint8_t* lightMap, __m256i index) {
  const __m256i a = GatherLevels(lightMap, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(index)));
  const __m256i b =
      GatherLevels(lightMap, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(index, 1)));
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
}

// column[level] for 32 levels of 0 to 31: two 16-entry shuffles, the fifth bit choosing.
TIDEMARK_AVX2 inline __m256i Shuffle32(const std::uint8_t* column, __m256i levels) {
  const __m256i low =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(column)));
  const __m256i high =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(column + 16)));
  // Levels are below 32, so the 16-bit shift moves bit 4 of every byte to its bit 7 alone.
  return _mm256_blendv_epi8(_mm256_shuffle_epi8(low, levels), _mm256_shuffle_epi8(high, levels),
                            _mm256_slli_epi16(levels, 3));
}

// ShadeTable[levels][colours] for one block, one shuffle per distinct colour in it.
TIDEMARK_AVX2 inline __m256i Shade(PageShadeColumns& columns, const std::uint8_t* colourAt,
                                   __m256i levels) {
  const __m256i colours = Load(colourAt);
  __m256i result = _mm256_setzero_si256();
  auto pending = static_cast<std::uint32_t>(-1);
  while (pending != 0) {
    const std::uint8_t colour = colourAt[__builtin_ctz(pending)];
    const __m256i same = _mm256_cmpeq_epi8(colours, _mm256_set1_epi8(static_cast<char>(colour)));
    result = _mm256_blendv_epi8(result, Shuffle32(columns.Column(colour), levels), same);
    pending &= ~static_cast<std::uint32_t>(_mm256_movemask_epi8(same));
  }
  return result;
}

// Heights `offset` bytes from `at`, sixteen of them as 16-bit lanes.
TIDEMARK_AVX2 inline __m256i Heights16(const std::uint8_t* at, int offset) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + offset)));
}

// Light-map levels of the sixteen pixels of row `s` from column x, 16-bit lanes.
TIDEMARK_AVX2 inline __m256i Levels16(const std::uint8_t* lightMap, const std::uint8_t* s, int x,
                                      __m256i uRamp, __m256i vBase) {
  const std::uint8_t* at = s + x;
  const __m256i uStart =
      _mm256_add_epi16(uRamp, _mm256_set1_epi16(static_cast<std::int16_t>(x >> 1)));
  const __m256i u =
      Wrapped(_mm256_add_epi16(_mm256_sub_epi16(uStart, Heights16(at, 1)), Heights16(at, -1)));
  const __m256i v = Wrapped(_mm256_add_epi16(_mm256_sub_epi16(vBase, Heights16(at, kPageWidth)),
                                             Heights16(at, -kPageWidth)));
  return LookUp16(lightMap, _mm256_or_si256(_mm256_slli_epi16(v, 8), u));
}

// Whether the 32 pixels from `at` are flat: no slope either way, so they read the light
// map's row as it stands.
TIDEMARK_AVX2 inline bool Flat(const std::uint8_t* at) {
  const __m256i slopes =
      _mm256_or_si256(_mm256_xor_si256(Load(at + 1), Load(at - 1)),
                      _mm256_xor_si256(Load(at + kPageWidth), Load(at - kPageWidth)));
  return _mm256_testz_si256(slopes, slopes) != 0;
}

// The levels of 32 flat pixels whose light coordinates all lie in the map: 16 levels from
// `at`, each read by two neighbouring pixels.
TIDEMARK_AVX2 inline __m256i FlatLevels(const std::uint8_t* at) {
  const __m128i levels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return _mm256_setr_m128i(_mm_unpacklo_epi8(levels, levels), _mm_unpackhi_epi8(levels, levels));
}

// Row `row` lit with the slopes and light row of row `from` (rows 0 and 199 take those of
// rows 1 and 198).
TIDEMARK_AVX2 void LightRow(const PageLighting& p, PageShadeColumns& columns, __m256i uRamp, int lx,
                            int ly, int row, int from) {
  const std::uint8_t* s = p.heights + from * kPageWidth;
  const int v = ly + ((from + 1) >> 1);
  const __m256i vBase = _mm256_set1_epi16(static_cast<std::int16_t>(v));
  const std::uint8_t* lightMap = p.lightMap.data();
  for (int x = 0; x < kPageWidth; x += kBlock) {
    const int u = lx + (x >> 1);
    __m256i levels;
    if (v >= 0 && v <= 255 && u >= 0 && u + 15 <= 255 && Flat(s + x)) {
      levels = FlatLevels(lightMap + v * 256 + u);
    } else {
      levels =
          _mm256_permute4x64_epi64(_mm256_packus_epi16(Levels16(lightMap, s, x, uRamp, vBase),
                                                       Levels16(lightMap, s, x + 16, uRamp, vBase)),
                                   0xD8);
    }
    // Levels are 1 to 30; the mask keeps a foreign map inside the table.
    levels = _mm256_and_si256(levels, _mm256_set1_epi8(31));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.out + row * kPageWidth + x),
                        Shade(columns, p.colours + row * kPageWidth + x, levels));
  }
}

}  // namespace

TIDEMARK_AVX2 void LightPageAvx2(const PageLighting& p, std::int16_t lx, std::int16_t ly) {
  PageShadeColumns columns(p.shade.data());
  // lx + (x >> 1) for the first 16 pixels of a block; later ones add x / 2.
  alignas(32) std::array<std::uint16_t, 16> ramp;
  for (int x = 0; x < 16; ++x) ramp[x] = static_cast<std::uint16_t>(lx + (x >> 1));
  const __m256i uRamp = _mm256_load_si256(reinterpret_cast<const __m256i*>(ramp.data()));
  ForEachLitRow([&](int row, int from)
                    TIDEMARK_AVX2 { LightRow(p, columns, uRamp, lx, ly, row, from); });
}

}  // namespace tidemark::video

#endif
