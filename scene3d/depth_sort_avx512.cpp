// BuildDepthList and SortDepthList in AVX-512 registers. Classification: sixteen faces at
// a time, each vertex's camera Z, screen position, behind flag and outcode read as one
// 16-byte piece of its record and turned into columns, the facing test in 64-bit lanes,
// the listed faces' entries packed and stored in order. Sort, for lists of up to 256
// entries: each entry becomes one 32-bit word, its key's low 20 bits above its position,
// so the words are distinct and ascending word order is the radix sort's order (ties in
// list order); a bitonic network sorts the words in 16-lane registers, and the entries are
// read back in the order of the positions. Compiled for any x86-64 processor; called only
// at the AVX-512 level.

#include "forms/x86.h"

#if TIDEMARK_FORMS_X86
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scene3d/depth_sort.h"

namespace tidemark::scene3d {
namespace {

constexpr std::size_t kLanes = 16;

// Bytes 8 to 23 of a vertex record, as dwords: Y|Z, screenY, screenX, behind|outcode|u.
constexpr std::size_t kPiece = 8;
static_assert(sizeof(MeshVertex) == 32);
static_assert(offsetof(MeshVertex, Z) == kPiece + 2 &&
              offsetof(MeshVertex, screenY) == kPiece + 4 &&
              offsetof(MeshVertex, screenX) == kPiece + 8 &&
              offsetof(MeshVertex, behind) == kPiece + 12 &&
              offsetof(MeshVertex, outcode) == kPiece + 13);
static_assert(sizeof(MeshFace) == 16 && offsetof(MeshFace, clipSummary) == 6 &&
              offsetof(MeshFace, behindCount) == 7);

// Store masks for the clip summary and behind count of four face records, by which of
// the four are listed.
constexpr std::array<std::uint64_t, 16> kFieldMasks = [] {
  std::array<std::uint64_t, 16> masks{};
  for (std::size_t i = 0; i < 16; ++i) {
    for (std::size_t r = 0; r < 4; ++r) {
      const std::uint64_t fields = std::uint64_t{3} << offsetof(MeshFace, clipSummary);
      masks[i] |= ((i >> r) & 1) * (fields << (sizeof(MeshFace) * r));
    }
  }
  return masks;
}();
static_assert(kNetworkEntries == 256);  // positions take the words' low 8 bits

TIDEMARK_AVX512 inline __m512i LaneIndex() {
  return _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
}

// Lanes whose index has bit `bit` set.
constexpr __mmask16 LanesWith(std::size_t bit) {
  std::uint32_t mask = 0;
  for (std::size_t l = 0; l < kLanes; ++l) mask |= ((l & bit) != 0 ? 1u : 0u) << l;
  return static_cast<__mmask16>(mask);
}

// Lane l ^ Partner of each lane: within 128-bit lanes or of whole ones where it can be.
template <std::size_t Partner>
TIDEMARK_AVX512 inline __m512i Partners(__m512i r) {
  if constexpr (Partner == 1) return _mm512_shuffle_epi32(r, _MM_PERM_CDAB);
  if constexpr (Partner == 2) return _mm512_shuffle_epi32(r, _MM_PERM_BADC);
  if constexpr (Partner == 3) return _mm512_shuffle_epi32(r, _MM_PERM_ABCD);
  if constexpr (Partner == 4) return _mm512_shuffle_i32x4(r, r, _MM_SHUFFLE(2, 3, 0, 1));
  if constexpr (Partner == 8) return _mm512_shuffle_i32x4(r, r, _MM_SHUFFLE(1, 0, 3, 2));
  if constexpr (Partner == 7 || Partner == 15) {
    return _mm512_permutexvar_epi32(
        _mm512_xor_si512(LaneIndex(), _mm512_set1_epi32(static_cast<int>(Partner))), r);
  }
}

// One step inside each register: lane l against lane l ^ Partner, the larger to the lanes
// with bit High set.
template <std::size_t Partner, std::size_t High, std::size_t R>
TIDEMARK_AVX512 inline void InRegisters(__m512i (&v)[R]) {
  constexpr __mmask16 kTakeMax = LanesWith(High);
#pragma GCC unroll 16
  for (std::size_t r = 0; r < R; ++r) {
    const __m512i other = Partners<Partner>(v[r]);
    v[r] = _mm512_mask_max_epu32(_mm512_min_epu32(v[r], other), kTakeMax, v[r], other);
  }
}

// The first step of merging blocks of Blocks registers: element i against the element
// mirrored in its block, the smaller to the first half.
template <std::size_t Blocks, std::size_t R>
TIDEMARK_AVX512 inline void Mirror(__m512i (&v)[R]) {
#pragma GCC unroll 16
  for (std::size_t r = 0; r < R; ++r) {
    if ((r & (Blocks / 2)) != 0) continue;
    const std::size_t s = r ^ (Blocks - 1);
    const __m512i mirrored = Partners<15>(v[s]);
    const __m512i low = _mm512_min_epu32(v[r], mirrored);
    v[s] = Partners<15>(_mm512_max_epu32(v[r], mirrored));
    v[r] = low;
  }
}

// Register r against register r ^ Distance, lane by lane.
template <std::size_t Distance, std::size_t R>
TIDEMARK_AVX512 inline void AcrossRegisters(__m512i (&v)[R]) {
#pragma GCC unroll 16
  for (std::size_t r = 0; r < R; ++r) {
    if ((r & Distance) != 0) continue;
    const __m512i low = _mm512_min_epu32(v[r], v[r + Distance]);
    v[r + Distance] = _mm512_max_epu32(v[r], v[r + Distance]);
    v[r] = low;
  }
}

// The half-cleaning steps of a merge, Step elements apart down to neighbours.
template <std::size_t Step, std::size_t R>
TIDEMARK_AVX512 inline void Steps(__m512i (&v)[R]) {
  if constexpr (Step > 0) {
    if constexpr (Step >= kLanes) {
      AcrossRegisters<Step / kLanes>(v);
    } else {
      InRegisters<Step, Step>(v);
    }
    Steps<Step / 2>(v);
  }
}

// Bitonic sort of 16 R words, ascending through the registers: merges of blocks of Block
// elements on up. Unrolled at compile time, so the words stay in registers.
template <std::size_t Block = 2, std::size_t R>
TIDEMARK_AVX512 inline void SortWords(__m512i (&v)[R]) {
  if constexpr (Block <= kLanes * R) {
    if constexpr (Block <= kLanes) {
      InRegisters<Block - 1, Block / 2>(v);
    } else {
      Mirror<Block / kLanes>(v);
    }
    Steps<Block / 4>(v);
    SortWords<Block * 2>(v);
  }
}

template <std::size_t R>
TIDEMARK_AVX512 void SortNetwork(std::span<DepthEntry> list, std::span<DepthEntry> buckets) {
  const std::size_t n = list.size();
  const __m512i keyDwords =
      _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
  __m512i v[R];
  for (std::size_t r = 0; r < R; ++r) {
    const std::size_t first = r * kLanes;
    if (first >= n) {
      v[r] = _mm512_set1_epi32(-1);  // lanes past the end sort last
      continue;
    }
    const std::size_t count = std::min(kLanes, n - first);
    const auto present = static_cast<__mmask16>((1u << count) - 1);
    const auto* at = reinterpret_cast<const std::int32_t*>(list.data() + first);
    const __m512i a = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(present), at);
    const __m512i b = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(present >> 8), at + 16);
    const __m512i keys = _mm512_permutex2var_epi32(a, keyDwords, b);
    const __m512i words =
        _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(keys, _mm512_set1_epi32(0xF'FFFF)), 8),
                        _mm512_add_epi32(LaneIndex(), _mm512_set1_epi32(static_cast<int>(first))));
    v[r] = _mm512_mask_mov_epi32(_mm512_set1_epi32(-1), present, words);
  }
  SortWords(v);
  alignas(64) std::uint32_t sorted[kLanes * R];
  for (std::size_t r = 0; r < R; ++r) _mm512_store_si512(sorted + kLanes * r, v[r]);
  std::memcpy(buckets.data(), list.data(), n * sizeof(DepthEntry));
  for (std::size_t i = 0; i < n; ++i) list[i] = buckets[sorted[i] & 0xFF];
}

// One vertex's piece for faces g, g + 4, g + 8 and g + 12 (slot `slot`), a 128-bit lane
// each.
TIDEMARK_AVX512 inline __m512i Pieces(const std::uint8_t* vertices, const MeshFace* faces,
                                      std::size_t slot, std::size_t g) {
  const auto piece = [&](std::size_t f) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(
        vertices + std::size_t{faces[f].vertex[slot]} * sizeof(MeshVertex) + kPiece));
  };
  __m512i q = _mm512_castsi128_si512(piece(g));
  q = _mm512_mask_broadcast_i32x4(q, 0x00F0, piece(g + 4));
  q = _mm512_mask_broadcast_i32x4(q, 0x0F00, piece(g + 8));
  return _mm512_mask_broadcast_i32x4(q, 0xF000, piece(g + 12));
}

// The columns of one vertex slot of sixteen faces, face order in the lanes.
struct Slot {
  __m512i z, screenY, screenX, flags;
};

TIDEMARK_AVX512 inline Slot SlotOf(const std::uint8_t* vertices, const MeshFace* faces,
                                   std::size_t slot) {
  const __m512i q0 = Pieces(vertices, faces, slot, 0), q1 = Pieces(vertices, faces, slot, 1);
  const __m512i q2 = Pieces(vertices, faces, slot, 2), q3 = Pieces(vertices, faces, slot, 3);
  const __m512i t0 = _mm512_unpacklo_epi32(q0, q1), t1 = _mm512_unpackhi_epi32(q0, q1);
  const __m512i t2 = _mm512_unpacklo_epi32(q2, q3), t3 = _mm512_unpackhi_epi32(q2, q3);
  return {_mm512_srai_epi32(_mm512_unpacklo_epi64(t0, t2), 16), _mm512_unpackhi_epi64(t0, t2),
          _mm512_unpacklo_epi64(t1, t3), _mm512_unpackhi_epi64(t1, t3)};
}

// Lanes 8 half to 8 half + 7 of a column.
TIDEMARK_AVX512 inline __m256i Half(__m512i column, int half) {
  return half == 0 ? _mm512_castsi512_si256(column) : _mm512_extracti64x4_epi64(column, 1);
}
TIDEMARK_AVX512 inline __m512i Wide(__m512i column, int half) {
  return _mm512_cvtepi32_epi64(Half(column, half));
}

// FacingCross < 0 for eight faces (half `half` of the sixteen), in 64-bit lanes.
TIDEMARK_AVX512 inline __mmask8 FrontFacing(const Slot (&v)[3], int half) {
  const __m512i ax = Wide(v[0].screenX, half), ay = Wide(v[0].screenY, half);
  const __m512i bx = _mm512_sub_epi64(Wide(v[1].screenX, half), ax);
  const __m512i by = _mm512_sub_epi64(Wide(v[1].screenY, half), ay);
  const __m512i cx = _mm512_sub_epi64(Wide(v[2].screenX, half), ax);
  const __m512i cy = _mm512_sub_epi64(Wide(v[2].screenY, half), ay);
  const __m512i cross = _mm512_sub_epi64(_mm512_mullo_epi64(cx, by), _mm512_mullo_epi64(bx, cy));
  return _mm512_cmplt_epi64_mask(cross, _mm512_setzero_si512());
}

// The entries (key, object, face) of the listed ones of sixteen faces from face `first`
// on, packed in order from `out` on; returns how many.
TIDEMARK_AVX512 inline std::size_t StoreEntries(__m512i key, __mmask16 listed, std::uint16_t object,
                                                std::size_t first, DepthEntry* out) {
  const __m512i objectField = _mm512_set1_epi64(std::int64_t{object} << 32);
  std::size_t count = 0;
  for (int half = 0; half < 2; ++half) {
    const __m512i faceField = _mm512_slli_epi64(
        _mm512_add_epi64(_mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0),
                         _mm512_set1_epi64(static_cast<std::int64_t>(first + 8 * half))),
        48);
    const __m512i entries = _mm512_or_si512(
        _mm512_or_si512(_mm512_cvtepu32_epi64(Half(key, half)), objectField), faceField);
    const auto which = static_cast<__mmask8>(listed >> (8 * half));
    const int n = std::popcount(static_cast<unsigned>(which));
    _mm512_mask_storeu_epi64(out + count, static_cast<__mmask8>((1u << n) - 1),
                             _mm512_maskz_compress_epi64(which, entries));
    count += static_cast<std::size_t>(n);
  }
  return count;
}

// Clip summary and behind count (`fields`: the low 16 bits of each lane) into bytes 6 and
// 7 of the records of the listed ones of sixteen faces.
TIDEMARK_AVX512 inline void StoreFaceFields(MeshFace* faces, __mmask16 listed, __m512i fields) {
  const __m512i high = _mm512_slli_epi32(fields, 16);
  auto* records = reinterpret_cast<std::uint8_t*>(faces);
  for (int k = 0; k < 4; ++k) {
    // Face 4k + i's fields to dword 4i + 1.
    const __m512i place = _mm512_set_epi32(0, 0, 4 * k + 3, 0, 0, 0, 4 * k + 2, 0, 0, 0, 4 * k + 1,
                                           0, 0, 0, 4 * k, 0);
    _mm512_mask_storeu_epi8(records + 64 * k, kFieldMasks[(listed >> (4 * k)) & 0xF],
                            _mm512_permutexvar_epi32(place, high));
  }
}

}  // namespace

TIDEMARK_AVX512 std::size_t ListFacesAvx512(std::span<MeshFace> faces, const MeshVertex* vertices,
                                            std::uint16_t object, DepthEntry* out) {
  const auto* vertexBytes = reinterpret_cast<const std::uint8_t*>(vertices);
  const __m512i byte = _mm512_set1_epi32(0xFF), outcodes = _mm512_set1_epi32(0xFF00);
  std::size_t count = 0;
  static_assert(kFaceBatch == kLanes);
  for (std::size_t first = 0; first + kLanes <= faces.size(); first += kLanes) {
    MeshFace* batch = faces.data() + first;
    const Slot v[3] = {SlotOf(vertexBytes, batch, 0), SlotOf(vertexBytes, batch, 1),
                       SlotOf(vertexBytes, batch, 2)};
    __m512i behind = _mm512_setzero_si512(), key = _mm512_setzero_si512();
    for (const Slot& s : v) {
      const __m512i flag = _mm512_and_si512(s.flags, byte);
      behind = _mm512_add_epi32(behind, flag);
      // Faces cut by the viewer's plane are keyed by the vertices in front.
      key = _mm512_mask_add_epi32(key, _mm512_testn_epi32_mask(flag, flag), key, s.z);
    }
    const __m512i all = _mm512_and_si512(
        _mm512_and_si512(_mm512_and_si512(v[0].flags, v[1].flags), v[2].flags), outcodes);
    const __m512i any = _mm512_and_si512(
        _mm512_or_si512(_mm512_or_si512(v[0].flags, v[1].flags), v[2].flags), outcodes);
    const __mmask16 facing = static_cast<__mmask16>(FrontFacing(v, 0) | FrontFacing(v, 1) << 8);
    const __mmask16 cut = _mm512_cmplt_epu32_mask(_mm512_sub_epi32(behind, _mm512_set1_epi32(1)),
                                                  _mm512_set1_epi32(2));
    const __mmask16 inFront = _mm512_testn_epi32_mask(behind, behind);
    const auto listed =
        static_cast<__mmask16>(cut | (inFront & _mm512_testn_epi32_mask(all, all) & facing));
    count += StoreEntries(key, listed, object, first, out + count);
    StoreFaceFields(batch, listed,
                    _mm512_or_si512(_mm512_srli_epi32(any, 8),
                                    _mm512_slli_epi32(_mm512_and_si512(behind, byte), 8)));
  }
  return count;
}

TIDEMARK_AVX512 void SortDepthListAvx512(std::span<DepthEntry> list,
                                         std::span<DepthEntry> buckets) {
  const std::size_t n = list.size();
  if (n < 2) return;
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

#endif
