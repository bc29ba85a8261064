// The forms of the GF1's voice loop, the innermost loop of the card: `frames` interpolated
// frames of one playing voice added into a mix. The plain loop runs everywhere; the AVX2
// form does the same 32-bit arithmetic eight frames at a time, so the sums are the same to
// the bit. ChooseMixFrames picks the best the processor runs, once per card.
#pragma once

#include <cstdint>

namespace tidemark::platform::gf1 {

// Bytes the card memory keeps past its end: a copy of its first byte, the neighbour the
// interpolation reads at the top address, and room for the 16-byte load of the AVX2 form.
inline constexpr std::uint32_t kSpareBytes = 16;

// `frames` interpolated frames from 20.9 address `current` by `step` a frame, each sample
// times `gain_left` and `gain_right` (/32,768) added into `out` (left, right interleaved);
// returns the address after them. The caller keeps the run short of the voice's end.
using MixFramesFn = std::uint32_t (*)(const std::uint8_t* memory, std::uint32_t current,
                                      std::uint32_t step, int gain_left, int gain_right,
                                      std::int32_t* out, int frames);

std::uint32_t MixFrames(const std::uint8_t* memory, std::uint32_t current, std::uint32_t step,
                        int gain_left, int gain_right, std::int32_t* out, int frames);
// Only on a processor with AVX2.
std::uint32_t MixFramesAvx2(const std::uint8_t* memory, std::uint32_t current, std::uint32_t step,
                            int gain_left, int gain_right, std::int32_t* out, int frames);

// The voice loop this processor runs best.
MixFramesFn ChooseMixFrames();

}  // namespace tidemark::platform::gf1
