// The show's sound on the Gravis UltraSound and the SB cards, as the WAV file records it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <utility>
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

// The machine's time is kept: between a run to tick 3,000 and one to tick 24,000 (21,000
// ticks of the timer's 17,029-clock period) the WAV grows by that time at 44,100 Hz, on
// either card as without one. The runs end at a display frame after the tick, so one frame
// of the show (48 ppm) is the measurement's own spread; the cards' files track the silent
// run's to a few frames.
TEST(ShowSound, FramesWrittenFollowTheMachinesTimeOnEveryCard) {
  const double expected = 21'000.0 * 17'029 * 44'100 / 1'193'182;
  double silent_growth = 0;
  for (const char* card : {"silent", "gus", "sb-stereo"}) {
    SCOPED_TRACE(card);
    std::size_t frames[2] = {};
    const char* ticks[2] = {"3000", "24000"};
    for (int i = 0; i < 2; ++i) {
      const auto dir = FreshDir(std::string("sound-time-") + card);
      const auto r = RunTidemark(dir, {"--headless", "--card", card, "--until", ticks[i], "--wav", "a.wav"});
      ASSERT_EQ(r.status, 0) << r.err;
      frames[i] = (ReadFile(dir / "a.wav").size() - 44) / 4;
    }
    const double growth = static_cast<double>(frames[1] - frames[0]);
    EXPECT_NEAR((growth - expected) / expected * 1e6, 0, 50) << "ppm";
    if (std::string(card) == "silent") {
      silent_growth = growth;
    } else {
      EXPECT_NEAR(growth, silent_growth, 30) << "frames against the silent run";
    }
  }
}

// Every build writes the same bytes: the plain loops (TIDEMARK_FORMS=portable) and the
// converter's plain engine (SOXR_USE_SIMD=0) give the WAV the vector forms give.
TEST(ShowSound, TheWavIsTheSameWithThePlainLoopsAndThePlainConverter) {
  for (const char* card : {"gus", "sb-stereo"}) {
    SCOPED_TRACE(card);
    std::string wav[3];
    const std::vector<std::string> env[3] = {{}, {"TIDEMARK_FORMS=portable"}, {"SOXR_USE_SIMD=0"}};
    for (int i = 0; i < 3; ++i) {
      const auto dir = FreshDir("sound-forms-" + std::to_string(i));
      ASSERT_EQ(RunTidemark(dir, {"--headless", "--card", card, "--until", "700", "--wav", "a.wav"}, env[i])
                    .status,
                0);
      wav[i] = ReadFile(dir / "a.wav");
    }
    EXPECT_GT(wav[0].size(), 44u + 44'100u * 4 * 9);
    EXPECT_TRUE(wav[1] == wav[0]) << "TIDEMARK_FORMS=portable";
    EXPECT_TRUE(wav[2] == wav[0]) << "SOXR_USE_SIMD=0";
  }
}

// --wav-rate card: the card's own stream, in its own form and rate.
TEST(ShowSound, TheCardRateFileIsTheCardsOwnStream) {
  const struct {
    const char* card;
    int rate;
    int channels;
    int bits;
  } cases[] = {{"gus", 24'696, 2, 16}, {"sb-stereo", 22'727, 2, 8}, {"sb-mono", 22'222, 1, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    const auto dir = FreshDir(std::string("sound-card-rate-") + c.card);
    const auto r = RunTidemark(
        dir, {"--headless", "--card", c.card, "--until", "300", "--wav", "a.wav", "--wav-rate", "card"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string b = ReadFile(dir / "a.wav");
    ASSERT_GT(b.size(), 44u);
    const Wav w = ParseWav(b);
    EXPECT_EQ(w.rate, c.rate);
    EXPECT_EQ(w.channels, c.channels);
    EXPECT_EQ(w.bits, c.bits);
    const std::size_t frame_bytes = static_cast<std::size_t>(c.channels * c.bits / 8);
    // From the first sound to the run's end: most of the 4.3 s.
    EXPECT_GT((b.size() - 44) / frame_bytes, static_cast<std::size_t>(c.rate * 3));
    if (c.bits == 8) {
      // It starts with the DSP's fetch (64 bytes) that holds the first sound.
      EXPECT_TRUE(std::any_of(b.begin() + 44, b.begin() + 44 + 64,
                              [](char v) { return static_cast<std::uint8_t>(v) != 0x80; }));
    }
  }
}

// A WAV that cannot be written ends the run with status 3 and the reason, in both programs.
TEST(ShowSound, AWavOnAFullDiskEndsTheRunWithStatus3) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const auto dir = FreshDir("sound-full");
  for (const char* rate : {"44100", "card"}) {
    const auto r = RunTidemark(
        dir, {"--headless", "--card", "gus", "--until", "300", "--wav", "/dev/full", "--wav-rate", rate});
    EXPECT_EQ(r.status, 3) << rate;
    EXPECT_NE(r.err.find("'/dev/full': No space left on device"), std::string::npos) << r.err;
  }
  std::filesystem::copy_file(TIDEMARK_SOURCE_DIR "/data/soundtrack.mod", dir / "m.mod",
                             std::filesystem::copy_options::overwrite_existing);
  const auto m = testing::RunShell("cd " + testing::Quote(dir.string()) + " && " +
                                       testing::Quote(std::string(TIDEMARK_BINARY_DIR) + "/modplayer/tidemark-mod") +
                                       " m.mod --seconds 3 --wav /dev/full",
                                   dir / "mod-stderr.txt");
  EXPECT_EQ(m.status, 3);
  EXPECT_NE(m.err.find("'/dev/full': No space left on device"), std::string::npos) << m.err;
}

// tidemark-mod --seconds N writes exactly N seconds, to the frame, on both paths.
TEST(ShowSound, TheModulePlayerWritesExactlyTheSecondsAsked) {
  const auto dir = FreshDir("sound-mod-seconds");
  std::filesystem::copy_file(TIDEMARK_SOURCE_DIR "/data/soundtrack.mod", dir / "m.mod",
                             std::filesystem::copy_options::overwrite_existing);
  for (const char* path : {"gus", "sb"}) {
    for (const auto& [seconds, frames] : {std::pair{"3", 132'300u}, {"0.5", 22'050u}, {"1.25", 55'125u}}) {
      const auto m = testing::RunShell("cd " + testing::Quote(dir.string()) + " && " +
                                           testing::Quote(std::string(TIDEMARK_BINARY_DIR) + "/modplayer/tidemark-mod") +
                                           " m.mod --path " + path + " --seconds " + seconds + " --wav a.wav",
                                       dir / "stderr.txt");
      ASSERT_EQ(m.status, 0) << m.err;
      EXPECT_EQ((ReadFile(dir / "a.wav").size() - 44) / 4, frames) << path << " " << seconds;
    }
  }
}

// Killed outright (no exit path at all) once two seconds of sound are in the file, the
// WAV still plays as what was written: its header follows the file a second at a time.
TEST(ShowSound, AKilledRunLeavesAWavWhoseHeaderMatchesItsData) {
  const auto dir = FreshDir("sound-killed");
  const std::string cmd = "cd " + testing::Quote(dir.string()) + " && (" +
                          testing::TidemarkCommand({"--headless", "--card", "gus", "--until", "2000000",
                                                    "--wav", "a.wav"}) +
                          " >/dev/null & p=$!; i=0; while [ \"$(stat -c %s a.wav 2>/dev/null || echo 0)\" -lt 400000 ] && "
                          "[ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; kill -9 $p; wait $p; true)";
  testing::RunShell(cmd, dir / "stderr.txt");
  const std::string b = ReadFile(dir / "a.wav");
  ASSERT_GT(b.size(), 44u + 176'400u) << "a second and more written";
  const auto le32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
  };
  EXPECT_GE(le32(40), 176'400u);
  EXPECT_LE(le32(40), b.size() - 44) << "the header claims no more than the file holds";
  EXPECT_GT(le32(40) + 2 * 176'400u, b.size() - 44) << "and no less than a block behind it";
  EXPECT_EQ(le32(40) % 4, 0u) << "whole frames";
  std::filesystem::remove(dir / "a.wav");
}

}  // namespace
}  // namespace tidemark
