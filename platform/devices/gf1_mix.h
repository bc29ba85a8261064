// The forms of the GF1's voice loop, the innermost loop of the card: `frames` interpolated
// frames of one playing voice added into a mix. The plain loop runs everywhere; the AVX2
// form does the same 32-bit arithmetic eight frames at a time, so the sums are the same to
// the bit. A card takes the program's form when it is made.
#pragma once

#include <array>
#include <cstdint>

#include "forms/forms.h"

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
#if TIDEMARK_FORMS_X86
// Only at the AVX2 level or above.
std::uint32_t MixFramesAvx2(const std::uint8_t* memory, std::uint32_t current, std::uint32_t step,
                            int gain_left, int gain_right, std::int32_t* out, int frames);
#endif

// The voice loop's forms.
enum class VoiceForm { kPlain, kAvx2 };
inline constexpr std::array<forms::Form, 2> kVoiceFormList = {
    {{"portable", forms::Level::kPortable}, {"avx2", forms::Level::kAvx2}}};
inline constexpr forms::Loop kVoiceForms{"gf1", kVoiceFormList};
// The loop of `form`, which must be one the processor runs (a build without vector forms
// gives the plain loop for every form).
MixFramesFn MixFramesOf(VoiceForm form);
// The form the program runs.
inline VoiceForm ChosenVoiceForm() {
  return forms::Chosen<VoiceForm>(kVoiceForms);
}

}  // namespace tidemark::platform::gf1
