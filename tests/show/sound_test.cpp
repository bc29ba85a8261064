// The show's sound on the Gravis UltraSound and the SB cards, as the WAV file records it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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

// 200 ticks of the show on `card`, its sound recorded; `log` gets the run's log.
Wav RunCard(const std::string& card, const std::string& name, std::vector<std::string> extra,
            std::string& log) {
  const auto dir = FreshDir(name);
  std::vector<std::string> args = {"--headless", "--card", card,    "--until", "200",
                                   "--wav",      "a.wav",  "--log", "run.log"};
  // The extra options follow the common ones, so a test can add --hardware without repeating the
  // rest.
  args.insert(args.end(), extra.begin(), extra.end());
  const auto r = RunTidemark(dir, args);
  // EXPECT, because ASSERT can't be used in a function that returns a value. After a failed run
  // the WAV is still parsed, and the caller's own checks decide what follows.
  EXPECT_EQ(r.status, 0) << r.err;
  log = ReadFile(dir / "run.log");
  return ParseWav(ReadFile(dir / "a.wav"));
}

TEST(ShowSound, TheGusPlaysTheSoundtrackInStereoWithoutGapsOrClipping) {
  std::string log;
  const Wav w = RunCard("gus", "sound-gus", {}, log);
  EXPECT_NE(log.find("player start: success"), std::string::npos);
  ASSERT_EQ(w.rate, 44'100);
  ASSERT_EQ(w.channels, 2);
  // That is about 125,700 samples a side; asking for 88,200 leaves room for the exact end of the
  // run.
  ASSERT_GT(w.left.size(), 44'100u * 2);  // 200 ticks are 2.85 s
  const std::size_t first = FirstSound(w);
  ASSERT_LT(first, 44'100u) << "sound within the first second";
  int peak = 0;
  for (std::size_t i = first; i < w.left.size(); ++i) {
    // Widening to int first lets the lowest sample, -32,768, have an absolute value. Both sides go
    // into one peak.
    peak = std::max({peak, std::abs(int{w.left[i]}), std::abs(int{w.right[i]})});
  }
  EXPECT_LT(LongestSilence(w, first), 64u);
  EXPECT_TRUE(SidesDiffer(w)) << "channels sit left and right by their pans";
  // About an eighth of full scale, so a soundtrack that is barely audible fails as well.
  EXPECT_GT(peak, 4'000);
  // A clipped sum would stand at 32,767 or -32,768, and both give a peak that fails here.
  EXPECT_LT(peak, 32'767) << "the voices' sum stays below full scale";
}

// The player never asks whether the card is there: with the card elsewhere, or none, its
// entries succeed and nothing sounds.
TEST(ShowSound, WithoutAGusAtTheConfiguredPortThePlayerRunsAndNothingSounds) {
  for (const char* hardware : {"none", "gus:240"}) {
    std::string log;
    const Wav w = RunCard("gus", "sound-gus-missing", {"--hardware", hardware}, log);
    // Unlike the SB player, which logs a failure when its card is missing, this one must report
    // success. The silence below is then the only sign.
    EXPECT_NE(log.find("player start: success"), std::string::npos) << hardware;
    // The recording must keep its full length, or a file without samples would pass as silent.
    ASSERT_GT(w.left.size(), 44'100u * 2) << hardware;
    EXPECT_FALSE(AnySound(w)) << hardware;
  }
}

TEST(ShowSound, EachSbCardPlaysTheSoundtrackWithoutGapsInItsOutputKind) {
  const struct {
    const char* card;
    // Whether the left and right sides must differ. The file has two channels in each case, so a
    // mono card has to give the same samples on both.
    bool stereo;
  } cases[] = {{"sb-stereo", true}, {"sb-mono", false}, {"sb-awe", false}};
  for (const auto& c : cases) {
    std::string log;
    const Wav w = RunCard(c.card, std::string("sound-") + c.card, {}, log);
    EXPECT_NE(log.find("player start: success"), std::string::npos) << c.card;
    ASSERT_EQ(w.rate, 44'100) << c.card;
    ASSERT_EQ(w.channels, 2);
    ASSERT_EQ(w.bits, 16);
    ASSERT_GT(w.left.size(), 44'100u * 2) << c.card;  // 200 ticks are 2.85 s
    const std::size_t first = FirstSound(w);
    ASSERT_LT(first, 44'100u) << c.card << ": sound within the first second";
    // Counted from the first sound on, so the quiet start isn't taken for a gap.
    EXPECT_LT(LongestSilence(w, first), 64u) << c.card;
    EXPECT_EQ(SidesDiffer(w), c.stereo) << c.card;
  }
}

TEST(ShowSound, TwoHeadlessRunsWriteTheSameWav) {
  std::string wav[2];
  for (int i = 0; i < 2; ++i) {
    // Separate directories, so the second run can't reuse anything the first one left behind.
    const auto dir = FreshDir("sound-twice-" + std::to_string(i));
    ASSERT_EQ(
        RunTidemark(dir, {"--headless", "--card", "sb-stereo", "--until", "100", "--wav", "a.wav"})
            .status,
        0);
    wav[i] = ReadFile(dir / "a.wav");
  }
  // More than one second of sound after the header, so that the equality below compares real
  // recordings.
  EXPECT_GT(wav[0].size(), 44u + 44'100u * 4);
  EXPECT_EQ(wav[0], wav[1]);
}

TEST(ShowSound, WithoutACardAtTheConfiguredPortTheShowRunsSilent) {
  // No card at all, then one at port 240, away from the port the player is set to.
  for (const char* hardware : {"none", "sbpro:240,7,1"}) {
    const auto dir = FreshDir("sound-missing");
    const auto r = RunTidemark(dir, {"--headless", "--card", "sb-stereo", "--hardware", hardware,
                                     "--until", "70", "--wav", "a.wav", "--log", "run.log"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadFile(dir / "run.log").find("player start: failure"), std::string::npos)
        << hardware;
    const Wav w = ParseWav(ReadFile(dir / "a.wav"));
    ASSERT_GT(w.left.size(), 44'100u / 2) << hardware;
    EXPECT_FALSE(AnySound(w)) << hardware;
  }
}

}  // namespace
}  // namespace tidemark
