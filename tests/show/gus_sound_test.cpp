// The show's sound on the Gravis UltraSound, as the WAV file records it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/show/run_tidemark.h"
#include "tests/show/wav_reader.h"

namespace tidemark {
namespace {

using testing::AnySound;
using testing::FirstSound;
using testing::FreshDir;
using testing::LongestSilence;
using testing::ParseWav;
using testing::ReadFile;
using testing::RunTidemark;
using testing::SidesDiffer;
using testing::Wav;

// Runs the show for 200 ticks with the UltraSound selected and returns the recording; the log
// comes back through the last parameter. The extra arguments follow the fixed ones. FreshDir
// empties the directory, so a second run under the same name cannot pick up files of the first.
Wav RunGus(const std::string& name, std::vector<std::string> extra, std::string& log) {
  const auto dir = FreshDir(name);
  std::vector<std::string> args = {"--headless", "--card", "gus",   "--until", "200",
                                   "--wav",      "a.wav",  "--log", "run.log"};
  args.insert(args.end(), extra.begin(), extra.end());
  const auto r = RunTidemark(dir, args);
  EXPECT_EQ(r.status, 0) << r.err;
  log = ReadFile(dir / "run.log");
  return ParseWav(ReadFile(dir / "a.wav"));
}

TEST(ShowSound, TheGusPlaysTheSoundtrackInStereoWithoutGapsOrClipping) {
  std::string log;
  const Wav w = RunGus("sound-gus", {}, log);
  EXPECT_NE(log.find("player start: success"), std::string::npos);
  ASSERT_EQ(w.rate, 44'100);
  ASSERT_EQ(w.channels, 2);
  // Asks for more than two seconds of frames, which leaves a margin below the full run.
  ASSERT_GT(w.left.size(), 44'100u * 2);  // 200 ticks are 2.85 s
  const std::size_t first = FirstSound(w);
  ASSERT_LT(first, 44'100u) << "sound within the first second";
  int peak = 0;
  for (std::size_t i = first; i < w.left.size(); ++i) {
    peak = std::max({peak, std::abs(int{w.left[i]}), std::abs(int{w.right[i]})});
  }
  // 64 frames are about 1.5 ms, so even a short dropout fails. Counting starts at the first sound,
  // which leaves out the silence before it.
  EXPECT_LT(LongestSilence(w, first), 64u);
  EXPECT_TRUE(SidesDiffer(w)) << "channels sit left and right by their pans";
  // The lower bound rules out a barely audible recording. 32767 is the highest 16-bit sample,
  // where a clipped sum would sit.
  EXPECT_GT(peak, 4'000);
  EXPECT_LT(peak, 32'767) << "the voices' sum stays below full scale";
}

// The player never asks whether the card is there: with the card elsewhere, or none, its
// entries succeed and nothing sounds.
TEST(ShowSound, WithoutAGusAtTheConfiguredPortThePlayerRunsAndNothingSounds) {
  for (const char* hardware : {"none", "gus:240"}) {
    std::string log;
    const Wav w = RunGus("sound-gus-missing", {"--hardware", hardware}, log);
    EXPECT_NE(log.find("player start: success"), std::string::npos) << hardware;
    // Without this length check an empty recording would pass as a silent one.
    ASSERT_GT(w.left.size(), 44'100u * 2) << hardware;
    EXPECT_FALSE(AnySound(w)) << hardware;
  }
}

}  // namespace
}  // namespace tidemark
