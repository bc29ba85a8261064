#include "part3/pixel_kernels.h"

#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tidemark::part3 {
namespace {

constexpr std::uint32_t kNextRow = 320u << 16;
constexpr int kFrameWidth = 320;

// The edge walk every version shares; `blendSpan`(pixels, count) does one row's span.
template <typename BlendSpan>
inline void WalkRows(std::uint8_t* frame, BlendEdges& edges, int rows,
                     const BlendSpan& blendSpan) {
  // The edges are stepped in locals: the frame's bytes may alias anything, so edges kept
  // in `edges` would be stored and read back around every span.
  std::uint32_t left = edges.left;
  std::uint32_t right = edges.right;
  const std::uint32_t leftStep = static_cast<std::uint32_t>(edges.leftSlope) + kNextRow;
  const std::uint32_t rightStep = static_cast<std::uint32_t>(edges.rightSlope) + kNextRow;
  for (int row = 0; row < rows; ++row, left += leftStep, right += rightStep) {
    const std::uint32_t begin = left >> 16;
    const std::uint32_t end = right >> 16;
    if (begin < end) blendSpan(frame + begin, end - begin);
  }
  edges.left = left;
  edges.right = right;
}

void PortableBlendRows(std::uint8_t* frame, BlendEdges& edges, int rows,
                       const std::uint8_t* column) {
  WalkRows(frame, edges, rows, [column](std::uint8_t* pixels, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) pixels[i] = column[pixels[i]];
  });
}

void PortableMaskedCopy(std::uint8_t* out, const std::uint8_t* image, int imageStride, int width,
                        int height) {
  for (int j = 0; j < height; ++j, out += kFrameWidth, image += imageStride) {
    for (int i = 0; i < width; ++i) out[i] = image[i] != 0 ? image[i] : out[i];
  }
}

constexpr PixelKernels kPortable{"portable", PortableBlendRows, PortableMaskedCopy};

#if defined(__x86_64__)

// 32 pixels at a time: each of the column's sixteen 16-byte pieces is looked up by the
// pixels' low nibbles and kept where their high nibble names that piece.
struct Avx2Column {
  [[gnu::target("avx2")]] explicit Avx2Column(const std::uint8_t* column) {
    for (int c = 0; c < 16; ++c) {
      piece[c] = _mm256_broadcastsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + 16 * c)));
    }
  }
  [[gnu::target("avx2")]] __m256i Look(__m256i pixels) const {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_and_si256(pixels, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(pixels, 4), nibble);
    __m256i mixed = _mm256_setzero_si256();
    for (int c = 0; c < 16; ++c) {
      const __m256i here = _mm256_cmpeq_epi8(high, _mm256_set1_epi8(static_cast<char>(c)));
      mixed = _mm256_or_si256(mixed,
                              _mm256_and_si256(_mm256_shuffle_epi8(piece[c], low), here));
    }
    return mixed;
  }
  [[gnu::target("avx2")]] void operator()(std::uint8_t* pixels, std::uint32_t count) const {
    for (; count >= 32; pixels += 32, count -= 32) {
      auto* at = reinterpret_cast<__m256i*>(pixels);
      _mm256_storeu_si256(at, Look(_mm256_loadu_si256(at)));
    }
    if (count == 0) return;
    // The last few go through a buffer, so nothing beyond the span is read or written.
    alignas(32) std::uint8_t rest[32] = {};
    std::memcpy(rest, pixels, count);
    auto* at = reinterpret_cast<__m256i*>(rest);
    _mm256_store_si256(at, Look(_mm256_load_si256(at)));
    std::memcpy(pixels, rest, count);
  }
  __m256i piece[16];
};

[[gnu::target("avx2"), gnu::flatten]] void Avx2BlendRows(std::uint8_t* frame, BlendEdges& edges, int rows,
                                           const std::uint8_t* column) {
  WalkRows(frame, edges, rows, Avx2Column(column));
}

[[gnu::target("avx2")]] void Avx2MaskedCopy(std::uint8_t* out, const std::uint8_t* image,
                                            int imageStride, int width, int height) {
  for (int j = 0; j < height; ++j, out += kFrameWidth, image += imageStride) {
    int i = 0;
    for (; i + 16 <= width; i += 16) {
      auto* to = reinterpret_cast<__m128i*>(out + i);
      const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + i));
      const __m128i clear = _mm_cmpeq_epi8(from, _mm_setzero_si128());
      _mm_storeu_si128(to, _mm_blendv_epi8(from, _mm_loadu_si128(to), clear));
    }
    for (; i < width; ++i) out[i] = image[i] != 0 ? image[i] : out[i];
  }
}

constexpr PixelKernels kAvx2{"avx2", Avx2BlendRows, Avx2MaskedCopy};

#define TIDEMARK_VBMI gnu::target("avx512f,avx512bw,avx512vbmi,bmi2")

// 64 pixels at a time: two byte permutes over the column's halves, chosen by bit 7.
struct VbmiColumn {
  [[TIDEMARK_VBMI]] explicit VbmiColumn(const std::uint8_t* column)
      : q0(_mm512_loadu_si512(column)),
        q1(_mm512_loadu_si512(column + 64)),
        q2(_mm512_loadu_si512(column + 128)),
        q3(_mm512_loadu_si512(column + 192)) {}
  [[TIDEMARK_VBMI]] __m512i Look(__m512i pixels) const {
    const __m512i lower = _mm512_permutex2var_epi8(q0, pixels, q1);
    const __m512i upper = _mm512_permutex2var_epi8(q2, pixels, q3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(pixels), lower, upper);
  }
  [[TIDEMARK_VBMI]] void operator()(std::uint8_t* pixels, std::uint32_t count) const {
    for (; count >= 64; pixels += 64, count -= 64) {
      _mm512_storeu_si512(pixels, Look(_mm512_loadu_si512(pixels)));
    }
    if (count == 0) return;
    // A whole 64 bytes are read (a span starts inside the visible 64,000 of the frame's
    // 65,536), only the span's are written.
    const __mmask64 rest = _bzhi_u64(~0ull, count);
    _mm512_mask_storeu_epi8(pixels, rest, Look(_mm512_loadu_si512(pixels)));
  }
  __m512i q0, q1, q2, q3;
};

[[TIDEMARK_VBMI, gnu::flatten]] void VbmiBlendRows(std::uint8_t* frame, BlendEdges& edges, int rows,
                                     const std::uint8_t* column) {
  WalkRows(frame, edges, rows, VbmiColumn(column));
}

[[TIDEMARK_VBMI]] void VbmiMaskedCopy(std::uint8_t* out, const std::uint8_t* image,
                                      int imageStride, int width, int height) {
  for (int j = 0; j < height; ++j, out += kFrameWidth, image += imageStride) {
    for (int i = 0; i < width; i += 64) {
      const __mmask64 part = _bzhi_u64(~0ull, static_cast<unsigned>(width - i));
      const __m512i from = _mm512_maskz_loadu_epi8(part, image + i);
      _mm512_mask_storeu_epi8(out + i, _mm512_test_epi8_mask(from, from), from);
    }
  }
}

#undef TIDEMARK_VBMI

constexpr PixelKernels kVbmi{"avx512vbmi", VbmiBlendRows, VbmiMaskedCopy};

#endif

std::vector<PixelKernels> Supported() {
  std::vector<PixelKernels> kernels = {kPortable};
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) kernels.push_back(kAvx2);
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
      __builtin_cpu_supports("bmi2")) {
    kernels.push_back(kVbmi);
  }
#endif
  return kernels;
}

}  // namespace

std::span<const PixelKernels> SupportedKernels() {
  static const std::vector<PixelKernels> kernels = Supported();
  return kernels;
}

const PixelKernels& PortableKernels() {
  return kPortable;
}

const PixelKernels& FastestKernels() {
  return SupportedKernels().back();
}

}  // namespace tidemark::part3
