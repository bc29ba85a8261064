// The light pass with AVX-512 (byte and word lanes, byte permutes), 64 pixels at a time.
// Compiled for any x86-64 processor and called only at the AVX-512 level.
#include "forms/x86.h"

#if TIDEMARK_FORMS_X86
#include <array>

#include "raster/round_light_map_avx512.h"
#include "video/invitation_pages_simd.h"

namespace tidemark::video {
namespace {

using raster::round_avx512::LowBytes;

constexpr int kChunk = 64;
constexpr int kMaxPermutedRows = 8;

// Heights `offset` bytes from `at`, 32 of them as 16-bit lanes.
TIDEMARK_AVX512 inline __m512i Heights32(const std::uint8_t* at, int offset) {
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + offset)));
}

// A light coordinate past 255 (negative ones read as unsigned included) becomes 0.
TIDEMARK_AVX512 inline __m512i Wrapped(__m512i c) {
  return _mm512_maskz_mov_epi16(_mm512_cmple_epu16_mask(c, _mm512_set1_epi16(255)), c);
}

// The light coordinates of 32 pixels: `start` (the coordinate of flat pixels) moved by the
// difference of the heights before and after them.
TIDEMARK_AVX512 inline __m512i Coordinates(__m512i start, const std::uint8_t* at, int step) {
  return Wrapped(
      _mm512_add_epi16(_mm512_sub_epi16(start, Heights32(at, step)), Heights32(at, -step)));
}

// Light-map levels at sixteen indices. The gather reads the aligned dword holding each
// level, so it never reads outside the map.
TIDEMARK_AVX512 inline __m128i GatherLevels(const std::uint8_t* lightMap, __m256i index16) {
  const __m512i index = _mm512_cvtepu16_epi32(index16);
  const __m512i three = _mm512_set1_epi32(3);
  const __m512i got = _mm512_i32gather_epi32(_mm512_andnot_si512(three, index), lightMap, 1);
  const __m512i shift = _mm512_slli_epi32(_mm512_and_si512(index, three), 3);
  return _mm512_cvtepi32_epi8(_mm512_srlv_epi32(got, shift));
}

// The light-map levels of 32 pixels at u (16-bit lanes), v.
TIDEMARK_AVX512 inline __m256i Gathered(const std::uint8_t* lightMap, __m512i u, __m512i v) {
  const __m512i index = _mm512_or_si512(_mm512_slli_epi16(v, 8), u);
  return _mm256_setr_m128i(GatherLevels(lightMap, _mm512_castsi512_si256(index)),
                           GatherLevels(lightMap, _mm512_extracti64x4_epi64(index, 1)));
}

// The light-map levels of 64 pixels reading one light-map row: two 128-entry byte permutes,
// the eighth bit of u choosing.
TIDEMARK_AVX512 inline __m512i OnOneRow(const std::uint8_t* at, __m512i u) {
  const __m512i low =
      _mm512_permutex2var_epi8(_mm512_loadu_si512(at), u, _mm512_loadu_si512(at + 64));
  const __m512i high =
      _mm512_permutex2var_epi8(_mm512_loadu_si512(at + 128), u, _mm512_loadu_si512(at + 192));
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(u), low, high);
}

// The round map's levels of 64 pixels at u0, v0 and u1, v1.
TIDEMARK_AVX512 inline __m512i RoundLevels(const raster::RoundLightMap& round, __m512i u0,
                                           __m512i v0, __m512i u1, __m512i v1) {
  return _mm512_permutexvar_epi8(raster::round_avx512::RoundCounts(round, u0, v0, u1, v1),
                                 _mm512_load_si512(round.levels().data()));
}

// One pixel of each light-map row read among 64 with rows v0, v1 (16-bit lanes), found for
// sixteen pixels at a time so that no step waits on the one before: a row met again in
// another sixteen counts twice.
TIDEMARK_AVX512 inline std::uint64_t FirstOfEachRow(__m512i v0, __m512i v1) {
  const auto firsts = [](__m256i sixteen) TIDEMARK_AVX512 {
    const __m512i conflicts = _mm512_conflict_epi32(_mm512_cvtepu16_epi32(sixteen));
    return static_cast<std::uint64_t>(_mm512_testn_epi32_mask(conflicts, conflicts));
  };
  return firsts(_mm512_castsi512_si256(v0)) | firsts(_mm512_extracti64x4_epi64(v0, 1)) << 16 |
         firsts(_mm512_castsi512_si256(v1)) << 32 | firsts(_mm512_extracti64x4_epi64(v1, 1)) << 48;
}

// The light-map levels of 64 pixels reading the rows of the pixels in `firsts`, a row at a time.
TIDEMARK_AVX512 inline __m512i OnFewRows(const std::uint8_t* lightMap, __m512i u, __m512i v0,
                                         __m512i v1, std::uint64_t firsts) {
  __m512i levels = _mm512_setzero_si512();
  for (; firsts != 0; firsts &= firsts - 1) {
    const __m512i rowV = _mm512_permutex2var_epi16(
        v0, _mm512_set1_epi16(static_cast<std::int16_t>(__builtin_ctzll(firsts))), v1);
    const auto row = static_cast<std::uint16_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(rowV)));
    const __mmask64 onRow =
        _mm512_kunpackd(_mm512_cmpeq_epi16_mask(v1, rowV), _mm512_cmpeq_epi16_mask(v0, rowV));
    levels = _mm512_mask_mov_epi8(levels, onRow, OnOneRow(lightMap + row * 256, u));
  }
  return levels;
}

// The light-map levels of 64 pixels at u0, v0 and u1, v1, read from the map itself: a few
// rows cost less by permutes than 64 gathered levels.
TIDEMARK_AVX512 inline __m512i LookedUpLevels(const std::uint8_t* lightMap, __m512i u0, __m512i v0,
                                              __m512i u1, __m512i v1) {
  const std::uint64_t firsts = FirstOfEachRow(v0, v1);
  if (__builtin_popcountll(firsts) <= kMaxPermutedRows) {
    return OnFewRows(lightMap, LowBytes(u0, u1), v0, v1, firsts);
  }
  return _mm512_inserti64x4(_mm512_castsi256_si512(Gathered(lightMap, u0, v0)),
                            Gathered(lightMap, u1, v1), 1);
}

// Every colour's 32 levels side by side: the ShadeTable turned on its side once a frame,
// in vector registers, so that shading a chunk checks nothing.
struct AllColumns {
  alignas(64) std::array<std::array<std::uint8_t, 32>, 256> columns;
  const std::uint8_t* Column(std::uint8_t colour) const { return columns[colour].data(); }
};

// Eight levels of 64 colours from `at` (row stride 256): the 64 bits of each colour's
// eight levels as quadwords, quadword e of result k holding colour 16 * (e / 2) + 2k + e % 2.
struct EightVectors {
  __m512i v[8];
};
TIDEMARK_AVX512 inline EightVectors EightLevels(const std::uint8_t* at) {
  EightVectors result;
  __m512i* r = result.v;
  for (int i = 0; i < 8; ++i) r[i] = _mm512_loadu_si512(at + i * 256);
  __m512i pairs[8], fours[8];
  for (int m = 0; m < 4; ++m) {
    pairs[m] = _mm512_unpacklo_epi8(r[2 * m], r[2 * m + 1]);
    pairs[m + 4] = _mm512_unpackhi_epi8(r[2 * m], r[2 * m + 1]);
  }
  for (int half = 0; half < 2; ++half) {  // levels 0-3 and 4-7
    for (int side = 0; side < 2; ++side) {
      const __m512i a = pairs[4 * side + 2 * half], b = pairs[4 * side + 2 * half + 1];
      fours[4 * half + 2 * side] = _mm512_unpacklo_epi16(a, b);
      fours[4 * half + 2 * side + 1] = _mm512_unpackhi_epi16(a, b);
    }
  }
  for (int n = 0; n < 4; ++n) {
    r[2 * n] = _mm512_unpacklo_epi32(fours[n], fours[n + 4]);
    r[2 * n + 1] = _mm512_unpackhi_epi32(fours[n], fours[n + 4]);
  }
  return result;
}

TIDEMARK_AVX512 void FillColumns(const std::uint8_t* shade, AllColumns& all) {
  for (int slab = 0; slab < 4; ++slab) {  // 64 colours at a time
    EightVectors groups[4];
    for (int g = 0; g < 4; ++g) groups[g] = EightLevels(shade + g * 8 * 256 + slab * 64);
    for (int lane = 0; lane < 4; ++lane) {
      const auto e = static_cast<std::int64_t>(2 * lane);
      const __m512i pick = _mm512_setr_epi64(e, e + 8, e, e + 8, e + 1, e + 9, e + 1, e + 9);
      for (int k = 0; k < 8; ++k) {
        const __m512i low = _mm512_permutex2var_epi64(groups[0].v[k], pick, groups[1].v[k]);
        const __m512i high = _mm512_permutex2var_epi64(groups[2].v[k], pick, groups[3].v[k]);
        _mm512_store_si512(all.columns[slab * 64 + lane * 16 + 2 * k].data(),
                           _mm512_mask_blend_epi64(0b11001100, low, high));
      }
    }
  }
}

// ShadeTable[levels][colours] for one chunk: one byte permute per distinct colour in it.
TIDEMARK_AVX512 inline __m512i Shade(const AllColumns& columns, const std::uint8_t* colourAt,
                                     __m512i levels) {
  const __m512i colours = _mm512_loadu_si512(colourAt);
  __m512i result = _mm512_setzero_si512();
  for (__mmask64 pending = ~__mmask64{0}; pending != 0;) {
    const std::uint8_t colour = colourAt[__builtin_ctzll(pending)];
    const __mmask64 same =
        _mm512_cmpeq_epi8_mask(colours, _mm512_set1_epi8(static_cast<char>(colour)));
    const __m512i column = _mm512_broadcast_i64x4(
        _mm256_load_si256(reinterpret_cast<const __m256i*>(columns.Column(colour))));
    result = _mm512_mask_permutexvar_epi8(result, same, levels, column);
    pending &= ~same;
  }
  return result;
}

// Row `row` lit with the slopes and light row of row `from` (rows 0 and 199 take those of
// rows 1 and 198).
TIDEMARK_AVX512 void LightRow(const PageLighting& p, const AllColumns& columns, __m512i uRamp,
                              int ly, int row, int from) {
  const std::uint8_t* s = p.heights + from * kPageWidth;
  const int vFlat = ly + ((from + 1) >> 1);
  const __m512i vStart = _mm512_set1_epi16(static_cast<std::int16_t>(vFlat));
  const std::uint8_t* lightMap = p.lightMap.data();
  for (int x = 0; x < kPageWidth; x += kChunk) {
    const auto uStart = [&](int at) TIDEMARK_AVX512 {
      return _mm512_add_epi16(uRamp, _mm512_set1_epi16(static_cast<std::int16_t>(at >> 1)));
    };
    const __m512i u0 = Coordinates(uStart(x), s + x, 1);
    const __m512i u1 = Coordinates(uStart(x + 32), s + x + 32, 1);
    __m512i levels;
    // No vertical slope in the chunk: one light-map row (0 when outside the map).
    if (_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(s + x + kPageWidth),
                               _mm512_loadu_si512(s + x - kPageWidth)) == ~__mmask64{0}) {
      const int v = vFlat >= 0 && vFlat <= 255 ? vFlat : 0;
      levels = OnOneRow(lightMap + v * 256, LowBytes(u0, u1));
    } else {
      const __m512i v0 = Coordinates(vStart, s + x, kPageWidth);
      const __m512i v1 = Coordinates(vStart, s + x + 32, kPageWidth);
      levels = p.round != nullptr ? RoundLevels(*p.round, u0, v0, u1, v1)
                                  : LookedUpLevels(lightMap, u0, v0, u1, v1);
    }
    // Levels are 1 to 30; the mask keeps a foreign map inside the table.
    _mm512_storeu_si512(p.out + row * kPageWidth + x,
                        Shade(columns, p.colours + row * kPageWidth + x,
                              _mm512_and_si512(levels, _mm512_set1_epi8(31))));
  }
}

}  // namespace

TIDEMARK_AVX512 void LightPageAvx512(const PageLighting& p, std::int16_t lx, std::int16_t ly) {
  AllColumns columns;
  FillColumns(p.shade.data(), columns);
  // lx + (x >> 1) for the first 32 pixels of a chunk; later ones add x / 2.
  alignas(64) std::array<std::uint16_t, 32> ramp;
  for (int x = 0; x < 32; ++x) ramp[x] = static_cast<std::uint16_t>(lx + (x >> 1));
  const __m512i uRamp = _mm512_load_si512(ramp.data());
  ForEachLitRow([&](int row, int from)
                    TIDEMARK_AVX512 { LightRow(p, columns, uRamp, ly, row, from); });
}

}  // namespace tidemark::video

#endif
