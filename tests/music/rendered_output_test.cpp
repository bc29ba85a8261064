// The whole sound of each path pinned: the module that uses every effect, rendered by the
// module player to a WAV file (the player, the emulated card and the host's conversion to
// 44,100 Hz stereo, and the card's own stream with no conversion), against a digest of the
// file. The traces and the device tests say what
// each part does; this catches any change to what comes out of them together, such as a
// faster voice loop or port bus that is off by one sample. A deliberate change of the sound
// updates the digests in the same commit, with the reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "modplayer/mod_run.h"
#include "tests/support/module_builder.h"

namespace tidemark::testing {
namespace {

using music::PlayerPath;

std::uint64_t Fnv1a64(const std::vector<char>& bytes) {
  std::uint64_t h = 0xCBF29CE484222325u;
  for (char c : bytes) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 0x100000001B3u;
  }
  return h;
}

struct RenderCase {
  PlayerPath path;
  bool cardRate;  // the card's own stream, which no change of the conversion may touch
  std::uint64_t digest;
  std::uintmax_t bytes;
};

TEST(RenderedOutput, EachPathPlaysTheEveryEffectModuleToTheSameWavFile) {
  const std::vector<std::uint8_t> image = BuildModule(EveryEffectModule());
  const RenderCase cases[] = {
      // Converted by libsoxr and rounded by our own arithmetic; exactly the 8 s from the
      // player's start on both paths.
      {PlayerPath::kGus, false, 0x3A2F693CFFE302F2u, 1'411'244},
      {PlayerPath::kSb, false, 0x55FE0C5533D852E6u, 1'411'244},
      // The GF1's 16-bit stereo at 24,696 Hz from its first sound; the DSP's 8-bit mono
      // bytes at 22,222 Hz.
      {PlayerPath::kGus, true, 0x6D96CE61067DF91Eu, 797'488},
      {PlayerPath::kSb, true, 0x78F39E7CB1592170u, 183'054},
  };
  for (const RenderCase& c : cases) {
    const bool gus = c.path == PlayerPath::kGus;
    const std::string what = std::string(gus ? "GUS" : "SB") + " path" + (c.cardRate ? ", card rate" : "");
    const std::filesystem::path wav = std::filesystem::temp_directory_path() /
                                      (std::string("tidemark_rendered_") + (gus ? "gus" : "sb") +
                                       std::to_string(::getpid()) + ".wav");
    modplayer::ModOptions options;
    options.file = "every effect";
    options.path = c.path;
    options.seconds = 8;
    options.wav = wav.string();
    options.wavCardRate = c.cardRate;
    std::ostringstream out, err;
    ASSERT_EQ(modplayer::PlayModule(options, image, out, err), 0) << err.str();
    std::ifstream in(wav, std::ios::binary);
    const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    in.close();
    std::filesystem::remove(wav);
    char digest[32];
    std::snprintf(digest, sizeof digest, "0x%016llX",
                  static_cast<unsigned long long>(Fnv1a64(bytes)));
    EXPECT_EQ(bytes.size(), c.bytes) << what;
    EXPECT_EQ(Fnv1a64(bytes), c.digest) << what << ": digest " << digest;
  }
}

}  // namespace
}  // namespace tidemark::testing
