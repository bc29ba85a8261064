// TransformObject sixteen vertices at a time. The 32-byte records are turned into columns
// (one 32-bit lane a vertex), moved, projected and mapped there, and turned back into
// records, stored under a byte mask that leaves the model fields alone and, for vertices
// behind the viewer, the old screen fields and outcode. Compiled for any x86-64 processor;
// called only at the AVX-512 level.
#include "forms/x86.h"

#if TIDEMARK_FORMS_X86
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "scene3d/transform.h"

namespace tidemark::scene3d {
namespace {

// The record as 8 dwords: d0 x|y, d1 z|X, d2 Y|Z, d3 screenY, d4 screenX,
// d5 behind|outcode|u, d6 v|nx, d7 ny|nz.
static_assert(sizeof(MeshVertex) == 32);
static_assert(offsetof(MeshVertex, x) == 0 && offsetof(MeshVertex, X) == 6 &&
              offsetof(MeshVertex, Y) == 8 && offsetof(MeshVertex, screenY) == 12 &&
              offsetof(MeshVertex, screenX) == 16 && offsetof(MeshVertex, behind) == 20 &&
              offsetof(MeshVertex, outcode) == 21 && offsetof(MeshVertex, u) == 22 &&
              offsetof(MeshVertex, v) == 24 && offsetof(MeshVertex, nx) == 26);

constexpr std::size_t kLanes = 16;

// Mask bits of a record's bytes `first` to `end` - 1.
constexpr std::uint64_t ByteRun(std::size_t first, std::size_t end) {
  return ((std::uint64_t{1} << end) - 1) & ~((std::uint64_t{1} << first) - 1);
}

// Bytes of a record the transform writes: X to v; without screenY, screenX and the
// outcode for a vertex behind the viewer.
constexpr std::uint64_t kInFront = ByteRun(offsetof(MeshVertex, X), offsetof(MeshVertex, nx));
constexpr std::uint64_t kBehind =
    kInFront & ~ByteRun(offsetof(MeshVertex, screenY), offsetof(MeshVertex, behind)) &
    ~ByteRun(offsetof(MeshVertex, outcode), offsetof(MeshVertex, u));

// Store masks of a pair of records, by (present << 2 | behind), two bits each.
constexpr std::array<std::uint64_t, 16> kPairMasks = [] {
  std::array<std::uint64_t, 16> masks{};
  for (std::size_t i = 0; i < 16; ++i) {
    for (std::size_t r = 0; r < 2; ++r) {
      const bool present = (i >> (2 + r)) & 1, behind = (i >> r) & 1;
      const std::uint64_t m = present ? (behind ? kBehind : kInFront) : 0;
      masks[i] |= m << (32 * r);
    }
  }
  return masks;
}();

TIDEMARK_AVX512 inline __m512i Low16(__m512i v) {
  return _mm512_srai_epi32(_mm512_slli_epi32(v, 16), 16);
}
TIDEMARK_AVX512 inline __m512i High16(__m512i v) {
  return _mm512_srai_epi32(v, 16);
}

// One matrix row as three 16-bit factors and the offset it subtracts, in dword lanes.
struct Row {
  __m512i c0, c1, c2, offset;
};

TIDEMARK_AVX512 inline __m512i Factor(std::int32_t entry) {
  return _mm512_set1_epi32(static_cast<std::int16_t>(entry));
}
TIDEMARK_AVX512 inline Row RowOf(const std::array<std::int32_t, 3>& row, std::int16_t offset) {
  return {Factor(row[0]), Factor(row[1]), Factor(row[2]), _mm512_set1_epi32(offset)};
}

TIDEMARK_AVX512 inline __m512i Term(__m512i c, __m512i a) {
  return _mm512_srai_epi32(_mm512_mullo_epi32(c, a), 14);
}

// RowProduct minus the offset: each term's low 16 bits are those of its shifted 32-bit
// product, and 16-bit sums wrap like 32-bit ones cut to 16 bits, so only the total is cut.
TIDEMARK_AVX512 inline __m512i Product(const Row& row, __m512i a0, __m512i a1, __m512i a2) {
  const __m512i sum =
      _mm512_add_epi32(_mm512_add_epi32(Term(row.c0, a0), Term(row.c1, a1)), Term(row.c2, a2));
  return Low16(_mm512_sub_epi32(sum, row.offset));
}

TIDEMARK_AVX512 inline __m256i Quotient(__m256i a, __m256i z) {
  return _mm512_cvttpd_epi32(_mm512_div_pd(_mm512_cvtepi32_pd(a), _mm512_cvtepi32_pd(z)));
}

// trunc(c * 16384 / z) for z < 0: |c * 16384| < 2^30, so the double quotient is never
// within rounding of an integer it does not reach, and truncating it is exact.
TIDEMARK_AVX512 inline __m512i Project(__m512i c, __m512i z) {
  const __m512i a = _mm512_slli_epi32(c, 14);
  const __m256i low = Quotient(_mm512_castsi512_si256(a), _mm512_castsi512_si256(z));
  const __m256i high = Quotient(_mm512_extracti64x4_epi64(a, 1), _mm512_extracti64x4_epi64(z, 1));
  return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

// The outcode bit `bit` where `where`, in the second byte of each lane.
TIDEMARK_AVX512 inline __m512i Mark(__m512i outcode, __mmask16 where, std::uint8_t bit) {
  return _mm512_mask_or_epi32(outcode, where, outcode, _mm512_set1_epi32(bit << 8));
}

// The outcodes of sixteen screen points, in the second byte of each lane.
TIDEMARK_AVX512 inline __m512i Outcodes(__m512i screenX, __m512i screenY,
                                        const raster::ScreenWindow& window) {
  __m512i outcode =
      _mm512_maskz_mov_epi32(_mm512_cmplt_epi32_mask(screenX, _mm512_set1_epi32(window.xMin)),
                             _mm512_set1_epi32(raster::kOutLeft << 8));
  outcode = Mark(outcode, _mm512_cmpgt_epi32_mask(screenX, _mm512_set1_epi32(window.xMax)),
                 raster::kOutRight);
  outcode = Mark(outcode, _mm512_cmplt_epi32_mask(screenY, _mm512_set1_epi32(window.yMin)),
                 raster::kOutAbove);
  return Mark(outcode, _mm512_cmpgt_epi32_mask(screenY, _mm512_set1_epi32(window.yMax)),
              raster::kOutBelow);
}

// The environment table indices 256 + n1 and 256 + n2 (modulo 512) of sixteen normals: u's
// in the low half of each lane, v's in the high half.
TIDEMARK_AVX512 inline __m512i EnvIndices(const Row (&rows)[2], __m512i nx, __m512i ny,
                                          __m512i nz) {
  const __m512i n1 = _mm512_and_si512(Product(rows[0], nx, ny, nz), _mm512_set1_epi32(0xFFFF));
  const __m512i n2 = _mm512_slli_epi32(Product(rows[1], nx, ny, nz), 16);
  return _mm512_and_si512(_mm512_add_epi16(_mm512_or_si512(n1, n2), _mm512_set1_epi16(256)),
                          _mm512_set1_epi32(0x01FF'01FF));
}

// The environment table in eight registers, looked up by 9-bit indices in the low bytes
// of 16-bit lanes.
struct EnvLanes {
  __m512i part[8];

  TIDEMARK_AVX512 explicit EnvLanes(const EnvTable& env) {
    for (std::size_t i = 0; i < 8; ++i) part[i] = _mm512_loadu_si512(env.data() + 64 * i);
  }
  TIDEMARK_AVX512 __m512i Look(__m512i index) const {
    const __m512i t0 = _mm512_permutex2var_epi8(part[0], index, part[1]);
    const __m512i t1 = _mm512_permutex2var_epi8(part[2], index, part[3]);
    const __m512i t2 = _mm512_permutex2var_epi8(part[4], index, part[5]);
    const __m512i t3 = _mm512_permutex2var_epi8(part[6], index, part[7]);
    const __mmask32 bit7 = _mm512_test_epi16_mask(index, _mm512_set1_epi16(128));
    const __mmask32 bit8 = _mm512_test_epi16_mask(index, _mm512_set1_epi16(256));
    const __m512i low = _mm512_mask_blend_epi16(bit7, t0, t1);
    const __m512i high = _mm512_mask_blend_epi16(bit7, t2, t3);
    return _mm512_and_si512(_mm512_mask_blend_epi16(bit8, low, high), _mm512_set1_epi16(0xFF));
  }
};

// Dwords 0, 1, 6 and 7 of sixteen records (two to a register) as columns.
struct InputColumns {
  __m512i d0, d1, d6, d7;
};

TIDEMARK_AVX512 inline InputColumns Columns(const __m512i (&records)[8]) {
  // Four records to a register, one 128-bit lane a dword; then eight, then sixteen.
  const __m512i byFour = _mm512_set_epi32(31, 23, 15, 7, 30, 22, 14, 6, 25, 17, 9, 1, 24, 16, 8, 0);
  __m512i t[4];
  for (std::size_t j = 0; j < 4; ++j) {
    t[j] = _mm512_permutex2var_epi32(records[2 * j], byFour, records[2 * j + 1]);
  }
  const __m512i lowLanes = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
  const __m512i highLanes = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
  const __m512i d01a = _mm512_permutex2var_epi64(t[0], lowLanes, t[1]);
  const __m512i d67a = _mm512_permutex2var_epi64(t[0], highLanes, t[1]);
  const __m512i d01b = _mm512_permutex2var_epi64(t[2], lowLanes, t[3]);
  const __m512i d67b = _mm512_permutex2var_epi64(t[2], highLanes, t[3]);
  return {_mm512_shuffle_i64x2(d01a, d01b, 0x44), _mm512_shuffle_i64x2(d01a, d01b, 0xEE),
          _mm512_shuffle_i64x2(d67a, d67b, 0x44), _mm512_shuffle_i64x2(d67a, d67b, 0xEE)};
}

// Eight columns back into sixteen records, two to a register.
TIDEMARK_AVX512 inline void Records(const __m512i (&d)[8], __m512i (&records)[8]) {
  // Pairs of dwords, then halves of records (lane l of q[h][r] is record 4l + r, dwords
  // 4h to 4h + 3), then whole records by a 4 x 4 exchange of 128-bit lanes.
  __m512i pair[4][2];
  for (std::size_t i = 0; i < 4; ++i) {
    pair[i][0] = _mm512_unpacklo_epi32(d[2 * i], d[2 * i + 1]);
    pair[i][1] = _mm512_unpackhi_epi32(d[2 * i], d[2 * i + 1]);
  }
  __m512i q[2][4];
  for (std::size_t h = 0; h < 2; ++h) {
    for (std::size_t s = 0; s < 2; ++s) {
      q[h][2 * s] = _mm512_unpacklo_epi64(pair[2 * h][s], pair[2 * h + 1][s]);
      q[h][2 * s + 1] = _mm512_unpackhi_epi64(pair[2 * h][s], pair[2 * h + 1][s]);
    }
  }
  for (std::size_t s = 0; s < 2; ++s) {
    // Records 4l + 2s and 4l + 2s + 1 go to register 2l + s.
    const __m512i a = q[0][2 * s], b = q[1][2 * s], c = q[0][2 * s + 1], e = q[1][2 * s + 1];
    const __m512i t0 = _mm512_shuffle_i32x4(a, b, 0x44), t1 = _mm512_shuffle_i32x4(a, b, 0xEE);
    const __m512i t2 = _mm512_shuffle_i32x4(c, e, 0x44), t3 = _mm512_shuffle_i32x4(c, e, 0xEE);
    records[s] = _mm512_shuffle_i32x4(t0, t2, 0x88);
    records[2 + s] = _mm512_shuffle_i32x4(t0, t2, 0xDD);
    records[4 + s] = _mm512_shuffle_i32x4(t1, t3, 0x88);
    records[6 + s] = _mm512_shuffle_i32x4(t1, t3, 0xDD);
  }
}

}  // namespace

TIDEMARK_AVX512 void TransformObjectAvx512(const ObjectPlacement& placement,
                                           std::span<MeshVertex> vertices, const EnvTable& env,
                                           const raster::ScreenWindow& window) {
  const Matrix& c = placement.combined;
  const Row rows[3] = {RowOf(c[0], placement.offset[0]), RowOf(c[1], placement.offset[1]),
                       RowOf(c[2], placement.offset[2])};
  const Row normalRows[2] = {RowOf(c[0], 0), RowOf(c[1], 0)};
  const EnvLanes envLanes(env);
  const __m512i zero = _mm512_setzero_si512();
  auto* base = reinterpret_cast<std::uint8_t*>(vertices.data());
  for (std::size_t first = 0; first < vertices.size(); first += kLanes) {
    std::uint8_t* at = base + first * sizeof(MeshVertex);
    const std::size_t count = std::min(kLanes, vertices.size() - first);
    const auto present = static_cast<__mmask16>((1u << count) - 1);
    // Pairs of records: those past the end are neither read nor written.
    const std::size_t pairs = (count + 1) / 2;
    __m512i records[8];
    for (std::size_t k = 0; k < 8; ++k) {
      // The quadwords of the pair's records that are present.
      constexpr __mmask8 kPairLoads[4] = {0x00, 0x0F, 0xF0, 0xFF};
      records[k] = k < pairs
                       ? _mm512_maskz_loadu_epi64(kPairLoads[(present >> (2 * k)) & 3], at + 64 * k)
                       : _mm512_setzero_si512();
    }
    const InputColumns in = Columns(records);
    const __m512i x = Low16(in.d0), y = High16(in.d0), z = Low16(in.d1);
    const __m512i nx = High16(in.d6), ny = Low16(in.d7), nz = High16(in.d7);

    const __m512i camX = Product(rows[0], x, y, z), camY = Product(rows[1], x, y, z);
    __m512i camZ = Product(rows[2], x, y, z);
    const __mmask16 behind = _mm512_cmpge_epi32_mask(camZ, zero);
    camZ = _mm512_mask_mov_epi32(camZ, _mm512_cmpeq_epi32_mask(camZ, _mm512_set1_epi32(-1)),
                                 _mm512_set1_epi32(-2));
    // Behind the viewer the quotient is not used: divide by -1 there.
    const __m512i divisor = _mm512_mask_mov_epi32(camZ, behind, _mm512_set1_epi32(-1));
    const __m512i screenX = _mm512_add_epi32(_mm512_srai_epi32(Project(camX, divisor), 6),
                                             _mm512_set1_epi32(window.centreX));
    const __m512i screenY = _mm512_add_epi32(_mm512_srai_epi32(Project(camY, divisor), 6),
                                             _mm512_set1_epi32(window.centreY));
    const __m512i outcode = Outcodes(screenX, screenY, window);

    const __m512i index = EnvIndices(normalRows, nx, ny, nz);
    const __m512i uv = envLanes.Look(index);

    const __m512i low16 = _mm512_set1_epi32(0xFFFF);
    const __m512i columns[8] = {
        in.d0,
        _mm512_or_si512(_mm512_and_si512(in.d1, low16), _mm512_slli_epi32(camX, 16)),
        _mm512_or_si512(_mm512_and_si512(camY, low16), _mm512_slli_epi32(camZ, 16)),
        screenY,
        screenX,
        _mm512_or_si512(
            _mm512_or_si512(_mm512_maskz_mov_epi32(behind, _mm512_set1_epi32(1)), outcode),
            _mm512_slli_epi32(uv, 16)),
        _mm512_or_si512(_mm512_srli_epi32(uv, 16), _mm512_andnot_si512(low16, in.d6)),
        in.d7,
    };
    Records(columns, records);
    for (std::size_t k = 0; k < pairs; ++k) {
      const std::size_t pair = ((present >> (2 * k)) & 3) << 2 | ((behind >> (2 * k)) & 3);
      _mm512_mask_storeu_epi8(at + 64 * k, kPairMasks[pair], records[k]);
    }
  }
}

}  // namespace tidemark::scene3d

#endif
