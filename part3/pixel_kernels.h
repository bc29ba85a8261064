// The two inner loops of part 3's drawing, the translucent fill's spans and the glyphs'
// masked copies, in one version per instruction set. Every version gives the same bytes;
// the portable one is the plain loop the others must match.
#pragma once

#include <array>
#include <cstdint>
#include <span>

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

// The versions this processor runs, the portable one first and the fastest last.
std::span<const PixelKernels> SupportedKernels();
const PixelKernels& PortableKernels();
const PixelKernels& FastestKernels();

}  // namespace tidemark::part3
