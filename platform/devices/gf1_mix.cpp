#include "platform/devices/gf1_mix.h"

#include "forms/x86.h"

namespace tidemark::platform::gf1 {

#if TIDEMARK_FORMS_X86
namespace {

// The AVX2 form takes the sample pairs from one 16-byte load and a byte shuffle when the
// eight frames span few enough bytes (steps of up to kShuffleStep, most notes), or else
// gathers them as 32-bit words. Eight frames from a fraction of up to 511 then read bytes
// 0 to 14 of the load at most.
constexpr std::uint32_t kShuffleStep = 896;

}  // namespace
#endif

std::uint32_t MixFrames(const std::uint8_t* memory, std::uint32_t current, std::uint32_t step,
                        int gain_left, int gain_right, std::int32_t* out, int frames) {
  for (int k = 0; k < frames; ++k) {
    const std::uint8_t* pair = memory + (current >> 9);
    const int s0 = static_cast<std::int8_t>(pair[0]);
    const int s1 = static_cast<std::int8_t>(pair[1]);
    const int sample = (s0 << 8) + (((s1 - s0) * static_cast<int>(current & 0x1FF)) >> 1);
    out[2 * k] += (sample * gain_left) >> 15;
    out[2 * k + 1] += (sample * gain_right) >> 15;
    current += step;
  }
  return current;
}

#if TIDEMARK_FORMS_X86
TIDEMARK_AVX2 std::uint32_t MixFramesAvx2(const std::uint8_t* memory, std::uint32_t current,
                                          std::uint32_t step, int gain_left, int gain_right,
                                          std::int32_t* out, int frames) {
  const __m256i lane_offsets = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                  _mm256_set1_epi32(static_cast<int>(step)));
  const __m256i left = _mm256_set1_epi32(gain_left);
  const __m256i right = _mm256_set1_epi32(gain_right);
  const __m256i fraction_mask = _mm256_set1_epi32(0x1FF);
  const int* words = reinterpret_cast<const int*>(memory);
  const bool shuffle = step <= kShuffleStep;
  int k = 0;
  for (; k + 8 <= frames; k += 8) {
    const __m256i address =
        _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(current)), lane_offsets);
    const __m256i index = _mm256_srli_epi32(address, 9);
    __m256i s0;
    __m256i s1;
    if (shuffle) {
      const std::uint32_t first = current >> 9;
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(memory + first));
      const __m256i offset = _mm256_sub_epi32(index, _mm256_set1_epi32(static_cast<int>(first)));
      const __m128i offset16 =
          _mm_packus_epi32(_mm256_castsi256_si128(offset), _mm256_extracti128_si256(offset, 1));
      const __m128i offset8 = _mm_packus_epi16(offset16, offset16);
      s0 = _mm256_cvtepi8_epi32(_mm_shuffle_epi8(bytes, offset8));
      s1 = _mm256_cvtepi8_epi32(_mm_shuffle_epi8(bytes, _mm_add_epi8(offset8, _mm_set1_epi8(1))));
    } else {
      const __m256i word = _mm256_i32gather_epi32(words, index, 1);
      s0 = _mm256_srai_epi32(_mm256_slli_epi32(word, 24), 24);
      s1 = _mm256_srai_epi32(_mm256_slli_epi32(word, 16), 24);
    }
    const __m256i slope =
        _mm256_mullo_epi32(_mm256_sub_epi32(s1, s0), _mm256_and_si256(address, fraction_mask));
    const __m256i sample = _mm256_add_epi32(_mm256_slli_epi32(s0, 8), _mm256_srai_epi32(slope, 1));
    const __m256i l = _mm256_srai_epi32(_mm256_mullo_epi32(sample, left), 15);
    const __m256i r = _mm256_srai_epi32(_mm256_mullo_epi32(sample, right), 15);
    // (l0 r0 l1 r1 | l4 r4 l5 r5) and (l2 r2 l3 r3 | l6 r6 l7 r7) into frame order.
    const __m256i low = _mm256_unpacklo_epi32(l, r);
    const __m256i high = _mm256_unpackhi_epi32(l, r);
    auto* o = reinterpret_cast<__m256i*>(out + 2 * k);
    _mm256_storeu_si256(
        o, _mm256_add_epi32(_mm256_loadu_si256(o), _mm256_permute2x128_si256(low, high, 0x20)));
    _mm256_storeu_si256(o + 1, _mm256_add_epi32(_mm256_loadu_si256(o + 1),
                                                _mm256_permute2x128_si256(low, high, 0x31)));
    current += 8 * step;
  }
  return MixFrames(memory, current, step, gain_left, gain_right, out + 2 * k, frames - k);
}

#endif

MixFramesFn MixFramesOf(VoiceForm form) {
#if TIDEMARK_FORMS_X86
  if (form == VoiceForm::kAvx2) return &MixFramesAvx2;
#else
  static_cast<void>(form);
#endif
  return &MixFrames;
}

}  // namespace tidemark::platform::gf1
