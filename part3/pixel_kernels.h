// The two inner loops of part 3's drawing, the translucent fill's spans and the glyphs'
// masked copies, in one form per instruction level. Every form gives the same bytes; the
// plain loop is the one the others must match.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "forms/forms.h"

namespace tidemark::part3 {

// A filled triangle's rows: the upper part's, then the lower part's, which continues the
// same two 16.16 edges, whose integer parts are FrameBuffer offsets.
struct BlendPart {
  std::int32_t leftSlope, rightSlope;
  int rows;
};
struct BlendTriangle {
  std::uint32_t left, right;
  std::array<BlendPart, 2> parts;
};

struct PixelKernels {
  const char* name;
  // The triangles in order, and in each, for each row of both parts, every byte p of
  // `frame` from the left edge's integer part up to, not including, the right edge's
  // becomes column[p]; then both edges step by their part's slope and a row.
  void (*blendTriangles)(std::uint8_t* frame, std::span<const BlendTriangle> triangles,
                         const std::uint8_t* column);
  // The non-zero bytes of a `width` x `height` image whose rows lie `imageStride` apart,
  // written over `out`, whose rows lie 320 apart; zero bytes leave `out` as it is.
  void (*maskedCopy)(std::uint8_t* out, const std::uint8_t* image, int imageStride, int width,
                     int height);
};

// The forms of both loops: the plain loops, and AVX-512 ones with byte permutes and
// masked stores, 64 pixels at a time.
enum class PixelForm { kPlain, kAvx512 };
inline constexpr std::array<forms::Form, 2> kPixelFormList = {
    {{"portable", forms::Level::kPortable}, {"avx512", forms::Level::kAvx512}}};
inline constexpr forms::Loop kPixelForms{"part3", kPixelFormList};

// The loops of `form`, which must be one the processor runs (a build without vector forms
// gives the plain loops for every form).
const PixelKernels& KernelsOf(PixelForm form);
// The loops the program runs.
inline const PixelKernels& ChosenKernels() {
  return KernelsOf(forms::Chosen<PixelForm>(kPixelForms));
}

}  // namespace tidemark::part3
