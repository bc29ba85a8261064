#include "part3/pixel_kernels.h"

#include "forms/x86.h"

namespace tidemark::part3 {
namespace {

// One row down in 16.16: an edge at offset 1000 moves to 1320 and its fraction stays as it was.
constexpr std::uint32_t kNextRow = 320u << 16;
constexpr int kFrameWidth = 320;

// The edge walk every version shares; `blendSpan`(pixels, count) does one row's span.
template <typename BlendSpan>
inline void WalkRows(std::uint8_t* frame, std::span<const BlendTriangle> triangles,
                     const BlendSpan& blendSpan) {
  for (const BlendTriangle& triangle : triangles) {
    // The edges are stepped in locals: the frame's bytes may alias anything, so edges
    // kept in memory would be stored and read back around every span.
    std::uint32_t left = triangle.left;
    std::uint32_t right = triangle.right;
    for (const BlendPart& part : triangle.parts) {
      // Unsigned sums wrap, so a negative slope works: -0x8000, half a pixel left, gives
      // 0x013F8000, one row down less that half pixel.
      const std::uint32_t leftStep = static_cast<std::uint32_t>(part.leftSlope) + kNextRow;
      const std::uint32_t rightStep = static_cast<std::uint32_t>(part.rightSlope) + kNextRow;
      // The edges carry over from the upper part into the lower one, and a part with no rows
      // leaves them where they are.
      for (int row = 0; row < part.rows; ++row, left += leftStep, right += rightStep) {
        const std::uint32_t begin = left >> 16;
        const std::uint32_t end = right >> 16;
        // Skips empty and crossed rows. The unsigned difference would wrap to a huge count, and
        // the vector span needs at least one pixel.
        if (begin < end) blendSpan(frame + begin, end - begin);
      }
    }
  }
}

void PortableBlendTriangles(std::uint8_t* frame, std::span<const BlendTriangle> triangles,
                            const std::uint8_t* column) {
  WalkRows(frame, triangles, [column](std::uint8_t* pixels, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) pixels[i] = column[pixels[i]];
  });
}

void PortableMaskedCopy(std::uint8_t* out, const std::uint8_t* image, int imageStride, int width,
                        int height) {
  for (int j = 0; j < height; ++j, out += kFrameWidth, image += imageStride) {
    // A zero pixel stores the byte of `out` back over itself, so the whole rectangle is written
    // whatever the image holds.
    for (int i = 0; i < width; ++i) out[i] = image[i] != 0 ? image[i] : out[i];
  }
}

constexpr PixelKernels kPortable{"portable", PortableBlendTriangles, PortableMaskedCopy};

#if TIDEMARK_FORMS_X86

// 64 pixels at a time: two byte permutes over the column's halves, chosen by bit 7.
struct VbmiColumn {
  TIDEMARK_AVX512 explicit VbmiColumn(const std::uint8_t* column)
      : q0(_mm512_loadu_si512(column)),
        q1(_mm512_loadu_si512(column + 64)),
        q2(_mm512_loadu_si512(column + 128)),
        q3(_mm512_loadu_si512(column + 192)) {}
  TIDEMARK_AVX512 __m512i Look(__m512i pixels) const {
    const __m512i lower = _mm512_permutex2var_epi8(q0, pixels, q1);
    const __m512i upper = _mm512_permutex2var_epi8(q2, pixels, q3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(pixels), lower, upper);
  }
  // `count` is at least 1.
  TIDEMARK_AVX512 void operator()(std::uint8_t* pixels, std::uint32_t count) const {
    for (; count > 64; pixels += 64, count -= 64) {
      _mm512_storeu_si512(pixels, Look(_mm512_loadu_si512(pixels)));
    }
    // The last 1 to 64. Only the span's bytes are read: a wider read would wait on the
    // stores of the neighbouring face just drawn.
    const __mmask64 rest = _bzhi_u64(~0ull, count);
    _mm512_mask_storeu_epi8(pixels, rest, Look(_mm512_maskz_loadu_epi8(rest, pixels)));
  }
  __m512i q0, q1, q2, q3;
};

[[gnu::flatten]] TIDEMARK_AVX512 void VbmiBlendTriangles(std::uint8_t* frame,
                                                         std::span<const BlendTriangle> triangles,
                                                         const std::uint8_t* column) {
  WalkRows(frame, triangles, VbmiColumn(column));
}

TIDEMARK_AVX512 void VbmiMaskedCopy(std::uint8_t* out, const std::uint8_t* image, int imageStride,
                                    int width, int height) {
  if (width <= 32) {  // every glyph up to size 30, in half-width steps
    const __mmask32 part = _bzhi_u32(~0u, static_cast<unsigned>(width));
    for (int j = 0; j < height; ++j, out += kFrameWidth, image += imageStride) {
      const __m256i from = _mm256_maskz_loadu_epi8(part, image);
      _mm256_mask_storeu_epi8(out, _mm256_test_epi8_mask(from, from), from);
    }
    return;
  }
  for (int j = 0; j < height; ++j, out += kFrameWidth, image += imageStride) {
    for (int i = 0; i < width; i += 64) {
      const __mmask64 part = _bzhi_u64(~0ull, static_cast<unsigned>(width - i));
      const __m512i from = _mm512_maskz_loadu_epi8(part, image + i);
      _mm512_mask_storeu_epi8(out + i, _mm512_test_epi8_mask(from, from), from);
    }
  }
}

constexpr PixelKernels kVbmi{"avx512", VbmiBlendTriangles, VbmiMaskedCopy};

#endif

}  // namespace

const PixelKernels& KernelsOf(PixelForm form) {
#if TIDEMARK_FORMS_X86
  if (form == PixelForm::kAvx512) return kVbmi;
#else
  static_cast<void>(form);
#endif
  return kPortable;
}

}  // namespace tidemark::part3
