// The show's sound on the SB cards, as the WAV file records it.
#include <gtest/gtest.h>

#include <cstdint>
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

TEST(ShowSound, EachSbCardPlaysTheSoundtrackWithoutGapsInItsOutputKind) {
  const struct {
    const char* card;
    bool stereo;
  } cases[] = {{"sb-stereo", true}, {"sb-mono", false}, {"sb-awe", false}};
  for (const auto& c : cases) {
    // Each card records into a directory named after it, so one case's WAV and log can't be taken
    // for another's.
    const auto dir = FreshDir(std::string("sound-") + c.card);
    const auto r = RunTidemark(dir, {"--headless", "--card", c.card, "--until", "200", "--wav",
                                     "a.wav", "--log", "run.log"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadFile(dir / "run.log").find("player start: success"), std::string::npos);
    const Wav w = ParseWav(ReadFile(dir / "a.wav"));
    // The bounds below count samples, so they stand for times only if the rate is 44,100. A failed
    // ASSERT leaves the whole test, so the cards after it aren't tried.
    ASSERT_EQ(w.rate, 44'100) << c.card;
    ASSERT_EQ(w.channels, 2);
    ASSERT_EQ(w.bits, 16);
    ASSERT_GT(w.left.size(), 44'100u * 2) << c.card;  // 200 ticks are 2.85 s
    const std::size_t first = FirstSound(w);
    ASSERT_LT(first, 44'100u) << c.card << ": sound within the first second";
    // 64 samples at 44,100 a second are about 1.5 ms, so even a short dropout between two buffers
    // fails.
    EXPECT_LT(LongestSilence(w, first), 64u) << c.card;
    // The file has two channels for a mono card as well, so mono output shows as two equal sides
    // rather than as a channel count of 1.
    EXPECT_EQ(SidesDiffer(w), c.stereo) << c.card;
  }
}

TEST(ShowSound, TwoHeadlessRunsWriteTheSameWav) {
  std::string wav[2];
  for (int i = 0; i < 2; ++i) {
    const auto dir = FreshDir("sound-twice-" + std::to_string(i));
    ASSERT_EQ(
        RunTidemark(dir, {"--headless", "--card", "sb-stereo", "--until", "100", "--wav", "a.wav"})
            .status,
        0);
    wav[i] = ReadFile(dir / "a.wav");
  }
  // 44 header bytes and one second of 4-byte frames make 176,444. Without this bound two equally
  // empty recordings would pass as the same.
  EXPECT_GT(wav[0].size(), 44u + 44'100u * 4);
  EXPECT_EQ(wav[0], wav[1]);
}

TEST(ShowSound, WithoutACardAtTheConfiguredPortTheShowRunsSilent) {
  for (const char* hardware : {"none", "sbpro:240,7,1"}) {
    const auto dir = FreshDir("sound-missing");
    const auto r = RunTidemark(dir, {"--headless", "--card", "sb-stereo", "--hardware", hardware,
                                     "--until", "70", "--wav", "a.wav", "--log", "run.log"});
    // A player that fails to start doesn't end the show: the run still exits 0.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadFile(dir / "run.log").find("player start: failure"), std::string::npos)
        << hardware;
    const Wav w = ParseWav(ReadFile(dir / "a.wav"));
    // 70 ticks are about one second, so half a second must be there. An empty recording would
    // otherwise count as silent.
    ASSERT_GT(w.left.size(), 44'100u / 2) << hardware;
    EXPECT_FALSE(AnySound(w)) << hardware;
  }
}

}  // namespace
}  // namespace tidemark
