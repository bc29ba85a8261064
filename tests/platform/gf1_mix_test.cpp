// The GF1 voice loop's forms on their own: every form the processor runs against the
// interpolation, volume and pan laws written out, and against each other, over runs of
// every length around the eight-frame blocks, slow and fast steps (the AVX2 form takes its
// bytes by one load at slow steps and by gathers at fast ones) and the top of the memory.
#include "platform/devices/gf1_mix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tidemark::platform::gf1 {
namespace {

constexpr std::uint32_t kMemory = 4096;

std::vector<std::uint8_t> NoiseMemory() {
  std::vector<std::uint8_t> memory(kMemory + kSpareBytes);
  std::uint32_t noise = 2027;
  for (std::uint8_t& b : memory) {
    noise = noise * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(noise >> 16);
  }
  return memory;
}

// The laws frame by frame: the sample between the two bytes at the address, the slope's
// half rounded down, times each side's gain over 32,768, added to what the mix holds.
std::uint32_t Reference(const std::vector<std::uint8_t>& memory, std::uint32_t current,
                        std::uint32_t step, int gain_left, int gain_right, std::int32_t* out,
                        int frames) {
  for (int f = 0; f < frames; ++f, current += step) {
    const int s0 = static_cast<std::int8_t>(memory[current >> 9]);
    const int s1 = static_cast<std::int8_t>(memory[(current >> 9) + 1]);
    const int sample = s0 * 256 + (((s1 - s0) * static_cast<int>(current & 0x1FF)) >> 1);
    out[2 * f] += (sample * gain_left) >> 15;
    out[2 * f + 1] += (sample * gain_right) >> 15;
  }
  return current;
}

struct VoiceRun {
  std::uint32_t current, step;
  int gain_left, gain_right, frames;
};

std::string Describe(const VoiceRun& r) {
  return "from " + std::to_string(r.current) + " by " + std::to_string(r.step) + ", " +
         std::to_string(r.frames) + " frames, gains " + std::to_string(r.gain_left) + "/" +
         std::to_string(r.gain_right);
}

// Runs of 0 to 33 frames at steps around the one-load limit (896) and the fastest; the
// largest gains both ways; runs that end on the last byte of the memory, whose neighbour
// is the first spare byte.
std::vector<VoiceRun> Runs() {
  std::vector<VoiceRun> runs;
  for (const std::uint32_t step : {0u, 1u, 256u, 511u, 512u, 895u, 896u, 897u, 2000u, 32767u}) {
    for (int frames = 0; frames <= 33; ++frames) {
      runs.push_back({(100u << 9) | 0x135, step, 32704, -17, frames});
    }
  }
  runs.push_back({0, 512, 32704, 32704, 40});
  runs.push_back({(1000u << 9) | 0x1FF, 700, -32704, 0, 24});
  runs.push_back({(kMemory - 1) << 9, 0, 20000, 30000, 17});
  runs.push_back({((kMemory - 9) << 9) | 0x100, 256, 5, 32704, 17});  // ends on byte 4095
  return runs;
}

TEST(Gf1Mix, EveryFormFollowsTheInterpolationVolumeAndPanLaws) {
  const std::vector<std::uint8_t> memory = NoiseMemory();
  const std::vector<VoiceForm> forms = forms::Runnable<VoiceForm>(kVoiceForms);
  for (const VoiceForm form : forms) {
    SCOPED_TRACE(std::string(forms::NameOf(kVoiceForms, form)));
    const MixFramesFn mix = MixFramesOf(form);
    for (const VoiceRun& r : Runs()) {
      // The mix holds values already, and one frame past the run must stay as it is.
      std::vector<std::int32_t> got(2 * static_cast<std::size_t>(r.frames) + 2, -3);
      std::vector<std::int32_t> want = got;
      const std::uint32_t after =
          mix(memory.data(), r.current, r.step, r.gain_left, r.gain_right, got.data(), r.frames);
      EXPECT_EQ(after, Reference(memory, r.current, r.step, r.gain_left, r.gain_right, want.data(),
                                 r.frames))
          << Describe(r);
      ASSERT_EQ(got, want) << Describe(r);
    }
  }
}

TEST(Gf1Mix, TheFormsGiveTheSameSums) {
  const std::vector<VoiceForm> forms = forms::Runnable<VoiceForm>(kVoiceForms);
  if (forms.size() < 2) GTEST_SKIP() << "this processor runs only the plain loop";
  const std::vector<std::uint8_t> memory = NoiseMemory();
  std::uint32_t noise = 7;
  const auto next = [&] { return noise = noise * 1664525u + 1013904223u; };
  for (int i = 0; i < 2000; ++i) {
    // Runs that stay inside the memory.
    constexpr std::uint32_t kLimit = (kMemory - 1) << 9;
    const std::uint32_t step = next() % 4 == 0 ? next() % 32768 : next() % 1024;
    int frames = static_cast<int>(next() % 200);
    if (step != 0) frames = std::min(frames, static_cast<int>(kLimit / step) - 1);
    const std::uint32_t span = step * static_cast<std::uint32_t>(frames);
    const VoiceRun r{next() % (kLimit - span), step, static_cast<int>(next() % 65409) - 32704,
                     static_cast<int>(next() % 32705), frames};
    std::vector<std::int32_t> plain(2 * static_cast<std::size_t>(frames));
    for (std::int32_t& s : plain) s = static_cast<std::int32_t>(next() % 2001) - 1000;
    const std::vector<std::int32_t> before = plain;
    const std::uint32_t plain_after = MixFrames(memory.data(), r.current, r.step, r.gain_left,
                                                r.gain_right, plain.data(), r.frames);
    for (const VoiceForm form : forms) {
      std::vector<std::int32_t> got = before;
      EXPECT_EQ(MixFramesOf(form)(memory.data(), r.current, r.step, r.gain_left, r.gain_right,
                                  got.data(), r.frames),
                plain_after)
          << Describe(r);
      ASSERT_EQ(got, plain) << forms::NameOf(kVoiceForms, form) << ": " << Describe(r);
    }
  }
}

}  // namespace
}  // namespace tidemark::platform::gf1
