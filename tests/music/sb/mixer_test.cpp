#include "music/sb/mixer.h"

#include <gtest/gtest.h>

#include <vector>

namespace tidemark::music {
namespace {

class FakeCard final : public MixerCard {
 public:
  std::uint16_t ReadPlayOffset() override { return playOffset; }
  void StartCardOutput() override { ++starts; }
  std::uint16_t playOffset = 0;
  int starts = 0;
};

// A MixBlock at a segment whose ring sits at block offset 0, samples above it; mixVolume
// 255 and channel volume 64 give VolumeTable row 63, which halves: an even sample byte
// 2k comes out as k, so the ring shows which positions were played.
struct Mix {
  static constexpr std::uint16_t kSegment = 0x2000;
  static constexpr std::uint32_t kSamples = 0x30000;

  explicit Mix(std::uint16_t rate = 22'000, bool stereo = false) {
    mixer.Place(kSegment);
    mixer.BuildVolumeTable();
    mixer.Start(rate, stereo);
  }
  // Sample `c` of `bytes`, played at `step` with full volume.
  MixChannel& Channel(int c, const std::vector<std::int8_t>& bytes, std::uint16_t step = 0x100) {
    const std::uint32_t at = kSamples + static_cast<std::uint32_t>(c) * 0x10000;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      memory.Write8(at + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(bytes[i]));
    }
    MixChannel& m = channels[c];
    m = MixChannel{};
    m.sample = at;
    m.end = static_cast<std::uint16_t>(bytes.size());
    m.step = step;
    m.volume = 64;
    return m;
  }
  void Run(int count = 4) { mixer.MixRun(state, std::span(channels.data(), count), 255, card); }
  // Ring byte i back as the signed value mixed.
  int Out(int i) { return static_cast<std::int8_t>(memory.Read8(mixer.ringStart() + i) ^ 0x80); }

  platform::PhysicalMemory memory{0};
  Mixer mixer{memory};
  FakeCard card;
  std::array<MixChannel, 8> channels{};
  PlayerState state = PlayerState::kStopped;
};

std::vector<std::int8_t> Ramp(int n) {  // byte i = 2i, so position i comes out as i
  std::vector<std::int8_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<std::int8_t>(2 * i);
  return v;
}

TEST(VolumeTable, FollowsTheFormulaIncludingRowZeroAtMinus128) {
  EXPECT_EQ(VolumeEntry(0, -128), -1);  // s * 1 / 128, as the table's own arithmetic gives
  EXPECT_EQ(VolumeEntry(0, -127), 0);
  EXPECT_EQ(VolumeEntry(0, 127), 0);
  EXPECT_EQ(VolumeEntry(63, 127), 63);
  EXPECT_EQ(VolumeEntry(63, -128), -64);
  EXPECT_EQ(VolumeEntry(31, -3), -0);  // truncated toward zero, not floored
  const auto table = VolumeTableBytes();
  EXPECT_EQ(table[63 * 256 + 0x80], 0xC0);
}

TEST(OutputRing, ParametersFollowTheRate) {
  const OutputRing mono = OutputRing::For(22'000, false);
  EXPECT_EQ(mono.BaseChunk, 440);
  EXPECT_EQ(mono.Lead, 1'760);
  EXPECT_EQ(mono.RingSize, 7'040);
  const OutputRing stereo = OutputRing::For(22'000, true);
  EXPECT_EQ(stereo.BaseChunk, 880);
  EXPECT_EQ(stereo.RingSize, 6'528);
}

TEST(MixBlock, RingRegionNeverCrossesA64KPage) {
  EXPECT_EQ(PlaceMixBlock(0x0DFF).ringOffset, 0);
  EXPECT_EQ(PlaceMixBlock(0x0DFF).tableOffset, 0x2000);
  EXPECT_EQ(PlaceMixBlock(0x0E00).ringOffset, 0x4000);
  EXPECT_EQ(PlaceMixBlock(0x0E00).tableOffset, 0);
  EXPECT_EQ(PlaceMixBlock(0x1FFF).ringOffset, 0x4000);
  EXPECT_EQ(PlaceMixBlock(0x2000).ringOffset, 0);
  for (std::uint32_t s = 0; s + kMixBlockParagraphs <= 0xA000; ++s) {
    const std::uint32_t start = s * 16 + PlaceMixBlock(static_cast<std::uint16_t>(s)).ringOffset;
    ASSERT_EQ(start >> 16, (start + kRingRegionBytes - 1) >> 16) << "segment " << s;
  }
}

TEST(Mixer, ZeroLengthSampleIsSilentAtOnceAndLetsGo) {
  Mix m;
  m.Channel(0, {});
  m.Run();
  EXPECT_EQ(m.channels[0].sample, 0u);
  for (int i = 0; i < 440; ++i) ASSERT_EQ(m.Out(i), 0) << i;
}

TEST(Mixer, SampleEndingMidRunIsSilentForTheRestAndLaterRuns) {
  Mix m;
  m.Channel(0, Ramp(50));
  m.Run();
  // Positions 0..48 play; 49 would be the last byte, kept as the interpolation partner.
  for (int i = 0; i < 49; ++i) ASSERT_EQ(m.Out(i), i) << i;
  for (int i = 49; i < 440; ++i) ASSERT_EQ(m.Out(i), 0) << i;
  EXPECT_EQ(m.channels[0].sample, 0u);
  m.Run();
  for (int i = 440; i < 880; ++i) ASSERT_EQ(m.Out(i), 0) << i;
}

TEST(Mixer, LoopKeepsItsFractionOverTheJump) {
  Mix m;
  MixChannel& c = m.Channel(0, Ramp(20), 0x0180);  // 1.5 bytes a slot
  c.loopStart = 10;
  c.loopEnd = 20;
  m.Run();
  const int expected[] = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18,
                          // 19.5 reaches the end: back to 10 with the half kept
                          10, 12, 13, 15, 16, 18, 10, 12};
  for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
    EXPECT_EQ(m.Out(i), expected[i]) << "slot " << i;
  }
  EXPECT_EQ(c.end, 20);
}

TEST(Mixer, InterpolatesOnlyWhileStretching) {
  Mix m;
  m.Channel(0, {0, 100, 100, 100}, 0x0040);  // a quarter byte a slot
  m.Run();
  // v = s0 + ((s1 >> 1) - (s0 >> 1)) * (fraction >> 1) / 64, then halved by row 63.
  EXPECT_EQ(m.Out(0), 0);
  EXPECT_EQ(m.Out(1), 12);  // 0 + 50 * 32 / 64 = 25
  EXPECT_EQ(m.Out(2), 25);  // 50
  EXPECT_EQ(m.Out(3), 37);  // 75
  EXPECT_EQ(m.Out(4), 50);
}

TEST(Mixer, ChannelVolumeRowsZeroAndSixtyThree) {
  const struct {
    std::uint8_t volume;
    int out;
  } cases[] = {{1, 0}, {64, 50}, {32, 25}};  // (v * 255) >> 8: rows 0, 63, 31
  for (const auto& k : cases) {
    Mix m;
    m.Channel(0, std::vector<std::int8_t>(600, 100)).volume = k.volume;
    m.Run();
    EXPECT_EQ(m.Out(0), k.out) << int{k.volume};
  }
}

TEST(Mixer, SumsSaturateInsteadOfWrapping) {
  for (const std::int8_t s : {std::int8_t{127}, std::int8_t{-128}}) {
    Mix m;
    for (int c = 0; c < 4; ++c) m.Channel(c, std::vector<std::int8_t>(600, s));
    m.Run();
    EXPECT_EQ(m.Out(0), s > 0 ? 127 : -128);
    EXPECT_EQ(m.Out(439), s > 0 ? 127 : -128);
  }
}

TEST(Mixer, StereoFramesAreLeftThenRightAndChannelsGoToTheirSides) {
  Mix m(22'000, true);
  m.Channel(0, std::vector<std::int8_t>(2000, 40));   // left
  m.Channel(1, std::vector<std::int8_t>(2000, -20));  // right
  m.Channel(2, std::vector<std::int8_t>(2000, -2));   // right
  m.Channel(3, std::vector<std::int8_t>(2000, 6));    // left
  m.Run();
  EXPECT_EQ(m.mixer.ring().WritePos % 4, 0);
  for (int i = 0; i < 880; i += 2) {
    ASSERT_EQ(m.Out(i), 20 + 3) << i;
    ASSERT_EQ(m.Out(i + 1), -10 - 1) << i;
  }
}

TEST(Mixer, RunBoundariesDoNotShowInTheOutput) {
  for (bool stereo : {false, true}) {
    // Three runs of a fiftieth of a second against one run of the same length.
    Mix runs(11'000, stereo);
    Mix whole(33'000, stereo);
    std::vector<std::int8_t> wave(300);
    for (int i = 0; i < 300; ++i) wave[i] = static_cast<std::int8_t>((i * 37) % 200 - 100);
    for (Mix* m : {&runs, &whole}) {
      for (int c = 0; c < 4; ++c) {
        MixChannel& ch = m->Channel(c, wave, static_cast<std::uint16_t>(0x0070 + 0x90 * c));
        ch.loopStart = 20;
        ch.loopEnd = 300;
      }
    }
    for (int i = 0; i < 3; ++i) runs.Run();
    whole.Run();
    const int bytes = whole.mixer.ring().RunEnd;
    ASSERT_EQ(runs.mixer.ring().RunEnd, bytes);
    for (int i = 0; i < bytes; ++i) ASSERT_EQ(runs.Out(i), whole.Out(i)) << "stereo " << stereo << " byte " << i;
  }
}

TEST(Mixer, FirstRunWhilePrimedStartsTheCardOnce) {
  Mix m;
  m.state = PlayerState::kPrimed;
  m.Run();
  EXPECT_EQ(m.state, PlayerState::kPlaying);
  EXPECT_EQ(m.card.starts, 1);
  m.Run();
  EXPECT_EQ(m.card.starts, 1);
}

TEST(Mixer, RunsFollowThePlayPositionAndStopAtTheRegionEnd) {
  Mix m;
  m.state = PlayerState::kPlaying;
  m.Channel(0, std::vector<std::int8_t>(60'000, 10));
  m.Run();  // P 0: up to the lead
  EXPECT_EQ(m.mixer.ring().WritePos, 1'760);
  m.card.playOffset = 5'000;
  m.Run();
  EXPECT_EQ(m.mixer.ring().WritePos, 6'760);
  // The play position ran past the writing (a stall): the run is cut at the 8 KB end and
  // what passed the ring's end moves to its start.
  m.card.playOffset = 6'701;  // bit 0 is cleared
  m.Run();
  EXPECT_EQ(m.mixer.ring().RunEnd, 8'192);
  EXPECT_EQ(m.mixer.ring().WritePos, 8'192 - 7'040);
  for (int i = 0; i < 1'152; ++i) ASSERT_EQ(m.Out(i), 5) << i;
  m.Run();  // the rest up to play offset + lead
  EXPECT_EQ(m.mixer.ring().WritePos, 6'700 + 1'760 - 7'040);
  m.Run();  // nothing left to do
  EXPECT_EQ(m.mixer.ring().WritePos, 6'700 + 1'760 - 7'040);
}

// Play offset plus lead landing exactly on the ring size means the ring's start: with the
// writing already there, there is nothing to do, not a whole ring to write over what the
// card is playing.
TEST(Mixer, LeadEndingAtTheRingSizeAimsAtTheRingStart) {
  Mix m;  // 22,000 Hz mono: lead 1,760, ring 7,040
  m.state = PlayerState::kPlaying;
  m.Channel(0, std::vector<std::int8_t>(60'000, 10));
  m.Run();
  m.card.playOffset = 3'520;
  m.Run();
  EXPECT_EQ(m.mixer.ring().WritePos, 5'280);
  m.card.playOffset = 5'280;  // 5,280 + 1,760 = 7,040: the run goes up to the ring's end
  m.Run();
  EXPECT_EQ(m.mixer.ring().WritePos, 0);
  std::vector<std::uint8_t> ring(7'040);
  for (int i = 0; i < 7'040; ++i) ring[i] = m.memory.Read8(m.mixer.ringStart() + i);
  const std::uint16_t position = m.channels[0].position;
  m.Run();  // the card has not moved: nothing to write
  EXPECT_EQ(m.mixer.ring().WritePos, 0);
  EXPECT_EQ(m.channels[0].position, position);
  for (int i = 0; i < 7'040; ++i) ASSERT_EQ(m.memory.Read8(m.mixer.ringStart() + i), ring[i]) << i;
}

TEST(Mixer, EndedAndPausedFillTheRingWithSilence) {
  for (PlayerState s : {PlayerState::kEnded, PlayerState::kPaused}) {
    Mix m;
    m.state = s;
    m.Channel(0, std::vector<std::int8_t>(3000, 90));
    m.card.playOffset = 0;
    m.Run();
    EXPECT_EQ(m.channels[0].sample, 0u);
    EXPECT_EQ(m.mixer.ring().WritePos, 1'760);
    for (int i = 0; i < 1'760; ++i) {
      ASSERT_EQ(m.memory.Read8(m.mixer.ringStart() + i), 0x80) << i;
    }
  }
}

}  // namespace
}  // namespace tidemark::music
