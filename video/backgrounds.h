// StreakImage (soft blue veins behind part 1) and BorderImage (an embossed cell texture
// with a fire-coloured L-shaped border behind part 3), generated from the image operations
// and cached in the files "1" and "2".
#pragma once

#include <cstdint>

#include "platform/machine/machine_interface.h"
#include "video/image_ops.h"

namespace tidemark::video {

inline constexpr std::uint16_t kBackgroundBytes = 64'000;

// Uses both work images; the result is in `work1`.
void GenerateBorderImage(ImageRandom& random, Image work0, Image work1);
// Uses `work0` only; the result is in `work0`.
void GenerateStreakImage(ImageRandom& random, Image work0);

// Where start-up step 51 finds its buffers.
struct BackgroundBuffers {
  std::uint32_t workImage0 = 0;  // linear, 65,536 bytes each
  std::uint32_t workImage1 = 0;
  std::uint32_t borderImage = 0;  // linear, 64,000 bytes each
  std::uint32_t streakImage = 0;
  // Conventional memory: FrameBuffer, which every file passes through, and
  // CacheFiles::kNameAreaBytes for the file names.
  platform::FarPtr frameBuffer;
  platform::FarPtr nameArea;
};

// Step 51: BorderImage from "1" or generated, then StreakImage from "2" or generated, one
// ImageRandom sequence across both generators.
void BuildBackgrounds(platform::MachineInterface& m, const BackgroundBuffers& buffers);

}  // namespace tidemark::video
