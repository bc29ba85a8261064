// The GF1's output pieces on their own: the frame pacing, the queue of frames waiting to be
// played, and the line-out stage.
#include "platform/devices/gf1_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

namespace tidemark::platform::gf1 {
namespace {

// Frame k after `anchor` falls due at anchor + ceil(k * kPitHz / rate).
Clocks Due(Clocks anchor, int rate, std::int64_t k) {
  // Adding rate - 1 before the truncating division rounds up, which holds for k of zero or more; k
  // = 0 gives the anchor itself. The 64-bit k keeps the product in 64 bits.
  return anchor + (k * kPitHz + rate - 1) / rate;
}

class Gf1FrameClockTest : public ::testing::TestWithParam<int> {};

// Asks on both sides of each due time, one clock before and at it, so a clock that rounds down or
// to nearest fails. Asking must not use frames up: the count keeps growing until Rendered is
// called.
TEST_P(Gf1FrameClockTest, OwesEachFrameFromTheMomentItFallsDue) {
  const int rate = GetParam();
  constexpr Clocks kAnchor = 1000;
  FrameClock clock(kAnchor, rate);
  EXPECT_EQ(clock.rate(), rate);
  EXPECT_EQ(clock.NextChunkAt(), Due(kAnchor, rate, kChunkFrames));
  std::int64_t rendered = 0;
  for (std::int64_t k = 1; k <= 600; ++k) {
    ASSERT_EQ(clock.FramesOwed(Due(kAnchor, rate, k) - 1), k - 1 - rendered) << "frame " << k;
    ASSERT_EQ(clock.FramesOwed(Due(kAnchor, rate, k)), k - rendered) << "frame " << k;
    if (k % 7 == 0) {  // render now and then, as accesses and events do
      // Rendered takes the frames newly made, not a running total: at k = 14 it is told 7.
      clock.Rendered(k - rendered);
      rendered = k;
      ASSERT_EQ(clock.FramesOwed(Due(kAnchor, rate, k)), 0);
      // The next chunk is measured from the last rendered frame but still computed from the first
      // anchor, so rounding does not add up from chunk to chunk.
      ASSERT_EQ(clock.NextChunkAt(), Due(kAnchor, rate, k + kChunkFrames));
    }
  }
}

// The 100 frames rendered before the restart must not count against the new anchor.
TEST_P(Gf1FrameClockTest, RestartCountsAfreshFromTheNewAnchor) {
  FrameClock clock(0, FrameRate(14));
  clock.Rendered(100);
  const int rate = GetParam();
  clock.Restart(5000, rate);
  EXPECT_EQ(clock.rate(), rate);
  EXPECT_EQ(clock.FramesOwed(5000), 0);
  EXPECT_EQ(clock.FramesOwed(Due(5000, rate, 3)), 3);
  EXPECT_EQ(clock.NextChunkAt(), Due(5000, rate, kChunkFrames));
}

INSTANTIATE_TEST_SUITE_P(Rates, Gf1FrameClockTest,
                         ::testing::Values(FrameRate(14), FrameRate(25), FrameRate(32)));

TEST(Gf1FrameRateTest, IsTheVoiceServiceRateOverTheActiveVoices) {
  EXPECT_EQ(FrameRate(14), 44'100);
  EXPECT_EQ(FrameRate(25), 24'696);
  // 14 voices at 44,100 make 617,400 voice services a second; over 32 that is 19,293.75, and the
  // fraction is dropped.
  EXPECT_EQ(FrameRate(32), 19'293);
}

// Keeps each Play call apart, with its own copy of the samples, so tests can check where the queue
// splits its runs and in what order they come.
class Recorder : public SoundOutput {
 public:
  void Play(std::span<const std::int16_t> frames, double rate) override {
    calls.emplace_back(std::vector<std::int16_t>(frames.begin(), frames.end()), static_cast<int>(rate));
  }
  std::vector<std::pair<std::vector<std::int16_t>, int>> calls;
};

// Samples come in left and right pairs and Append counts frames, so the list must have an even
// length; an odd one would write past the frames asked for.
void Fill(OutputQueue& queue, std::initializer_list<std::int16_t> samples) {
  std::int16_t* out = queue.Append(static_cast<int>(samples.size() / 2));
  for (std::int16_t s : samples) *out++ = s;
}

TEST(Gf1OutputQueueTest, FramesOfAFormerRatePlayFirstAtTheirOwnRate) {
  OutputQueue queue;
  Recorder output;
  Fill(queue, {1, 2, 3, 4});
  // The argument is the rate the waiting frames were made at, not the one that follows.
  queue.RateChanged(44'100);
  Fill(queue, {5, 6, 7, 8, 9, 10});
  // Take gives the rate of the frames appended since the last RateChanged; those before it keep
  // 44,100.
  queue.Take(24'696);
  queue.Play(output);
  ASSERT_EQ(output.calls.size(), 2u);
  EXPECT_EQ(output.calls[0].first, (std::vector<std::int16_t>{1, 2, 3, 4}));
  EXPECT_EQ(output.calls[0].second, 44'100);
  EXPECT_EQ(output.calls[1].first, (std::vector<std::int16_t>{5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(output.calls[1].second, 24'696);

  output.calls.clear();
  queue.Take(24'696);
  queue.Play(output);
  EXPECT_TRUE(output.calls.empty()) << "what was played is not played again";

  queue.RateChanged(44'100);  // nothing waiting: nothing to keep at the former rate
  Fill(queue, {11, 12});
  queue.Take(19'293);
  queue.Play(output);
  ASSERT_EQ(output.calls.size(), 1u);
  EXPECT_EQ(output.calls[0].second, 19'293);
}

// Two changes of rate between drains: each run of frames keeps the rate it was made at.
TEST(Gf1OutputQueueTest, EveryFormerRateKeepsItsOwnFrames) {
  OutputQueue queue;
  Recorder output;
  Fill(queue, {1, 2});
  // Each RateChanged closes the run appended since the previous one, and the last run gets its
  // rate from Take.
  queue.RateChanged(44'100);
  Fill(queue, {3, 4});
  queue.RateChanged(24'696);
  Fill(queue, {5, 6});
  queue.Take(19'293);
  queue.Play(output);
  ASSERT_EQ(output.calls.size(), 3u);
  EXPECT_EQ(output.calls[0], (std::pair{std::vector<std::int16_t>{1, 2}, 44'100}));
  EXPECT_EQ(output.calls[1], (std::pair{std::vector<std::int16_t>{3, 4}, 24'696}));
  EXPECT_EQ(output.calls[2], (std::pair{std::vector<std::int16_t>{5, 6}, 19'293}));
}

struct AuxCase {
  std::uint8_t reg;
  int gain;  // /256
};

// GoogleTest finds this overload when it prints a parameter; the int conversion stops the register
// from printing as a character.
void PrintTo(const AuxCase& c, std::ostream* os) {
  *os << "register " << int{c.reg};
}

class Gf1AuxGainTest : public ::testing::TestWithParam<AuxCase> {};

// 1.5 dB steps, 0 dB at step 8; bit 7 mutes.
TEST_P(Gf1AuxGainTest, FollowsTheStepsOfTheCodecInput) {
  EXPECT_EQ(AuxGain(GetParam().reg), GetParam().gain);
}

// Gains are rounded to the nearest 256th: step 0 is 12 dB up, 3.981 * 256 = 1019.1, and step 31 is
// 34.5 dB down, about 4.8, giving 5. Mute wins over any step bits, even step 0, the loudest.
INSTANTIATE_TEST_SUITE_P(Steps, Gf1AuxGainTest,
                         ::testing::Values(AuxCase{0, 1019}, AuxCase{4, 511}, AuxCase{8, 256},
                                           AuxCase{12, 128}, AuxCase{16, 64}, AuxCase{31, 5},
                                           AuxCase{kCodecMute | kAuxUnity, 0},
                                           AuxCase{kCodecMute, 0}));

struct LineOutCase {
  std::int32_t left, right;  // mixed
  int gainLeft, gainRight;
  std::int16_t outLeft, outRight;
};

void PrintTo(const LineOutCase& c, std::ostream* os) {
  *os << c.left << "," << c.right << " at " << c.gainLeft << "," << c.gainRight;
}

class Gf1LineOutTest : public ::testing::TestWithParam<LineOutCase> {};

TEST_P(Gf1LineOutTest, ScalesAndSaturatesToSixteenBits) {
  const LineOutCase& c = GetParam();
  const std::int32_t mix[6] = {0, 0, c.left, c.right, 0, 0};
  // The -1 fill shows which samples were written: the third frame's mix is 0, so converting it by
  // mistake would change its -1.
  std::int16_t out[6] = {-1, -1, -1, -1, -1, -1};
  ToLineOut(mix, 2, c.gainLeft, c.gainRight, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], c.outLeft);
  EXPECT_EQ(out[3], c.outRight);
  EXPECT_EQ(out[4], -1) << "only the frames asked for";
}

// Clamping comes after the gain: 20000 * 512 / 256 is 40000, held to 32767. For -1001 at 128 the
// result is -500.5, which goes down to -501. The last two cases mute one side each, so swapped
// gains would show.
INSTANTIATE_TEST_SUITE_P(Cases, Gf1LineOutTest,
                         ::testing::Values(LineOutCase{1000, -1000, 256, 256, 1000, -1000},
                                           LineOutCase{40000, -40000, 256, 256, 32767, -32768},
                                           LineOutCase{1000, -1001, 128, 128, 500,
                                                       -501},  // the shift rounds down
                                           LineOutCase{20000, -20000, 512, 512, 32767, -32768},
                                           LineOutCase{1000, 1000, 0, 256, 0, 1000},
                                           LineOutCase{1000, 1000, 256, 0, 1000, 0}));

}  // namespace
}  // namespace tidemark::platform::gf1
