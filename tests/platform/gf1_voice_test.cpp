// The GF1's voice rules on their own: no ports, no machine, a voice record and a small
// card memory.
#include "platform/devices/gf1_voice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tidemark::platform::gf1 {
namespace {

// Addresses are 20.9 fixed point: the low nine bits are a fraction of a byte, so byte 100 is
// 51,200 and half a byte is 256.
constexpr std::uint32_t Byte(std::uint32_t address) {
  return address << 9;
}
// A frequency carries one more fraction bit than an address: 1,024 moves one byte a frame, and 512
// moves 256 address units, half a byte. The result must fit 16 bits, so n may be at most 63; 64
// would wrap to a step of zero.
constexpr std::uint16_t BytesPerFrame(std::uint32_t n) {
  return static_cast<std::uint16_t>(n << 10);
}

// Runs `frames` frames of `v` unheard (nothing reaches the mix, the address still moves).
Voice RunUnheard(Voice v, int frames) {
  // Two slots a frame, left then right, starting at zero so that anything the voice adds shows up
  // in the check below.
  std::vector<std::int32_t> mix(2 * static_cast<std::size_t>(frames));
  // The memory pointer is null, so this only works for runs with to_dac false. RenderVoice moves
  // the voice it is given, here the by-value parameter, so the caller's voice keeps its old
  // address.
  RenderVoice(v, nullptr, frames, /*to_dac=*/false, &MixFrames, mix.data());
  for (std::int32_t s : mix) EXPECT_EQ(s, 0) << "an unheard voice adds nothing";
  return v;
}

// One run of a voice: where it stands, how it steps, and where it must be after the given number
// of frames. The first three addresses are whole bytes and go through Byte(), while the result is
// already fixed point so that it can hold a fraction.
struct StepCase {
  const char* name;
  std::uint32_t start, end, current;  // byte addresses
  std::uint8_t control;               // 0 once, kLoop
  std::uint16_t frequency;
  int frames;
  std::uint32_t after;  // 20.9
  bool playing;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct; without it a failure would print the raw bytes of the case.
void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.name;
}

class Gf1VoiceStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(Gf1VoiceStepTest, AddressFollowsTheEndAndLoopRules) {
  const StepCase& c = GetParam();
  Voice v;
  v.start = Byte(c.start);
  v.end = Byte(c.end);
  v.current = Byte(c.current);
  v.control = c.control;
  v.frequency = c.frequency;
  const Voice after = RunUnheard(v, c.frames);
  EXPECT_EQ(after.current, c.after)
      << "byte " << (after.current >> 9) << " fraction " << (after.current & 0x1FF);
  EXPECT_EQ(after.playing(), c.playing);
  // The stop has to be written back into the control byte, not just reported by playing(), because
  // that bit is what keeps the voice still on later frames.
  EXPECT_EQ(after.control & kStopped, c.playing ? 0 : kStopped);
}

// The end is exclusive: a step that reaches it stops a one-shot voice exactly there, and the
// frames left over change nothing. A loop carries its excess instead: 100, 103, 106, 109, then 112
// is 2 past 110 and becomes 102. The excess is taken modulo the loop length, so a voice placed at
// 120 steps to 121, 11 past the end of 10 bytes, and lands on 101. With start equal to end there
// is no length to wrap by, so even a looping voice stops.
INSTANTIATE_TEST_SUITE_P(
    Cases, Gf1VoiceStepTest,
    ::testing::Values(
        StepCase{"OnceShortOfTheEnd", 100, 200, 100, 0, BytesPerFrame(1), 10, Byte(110), true},
        StepCase{"HalfAByteAFrame", 100, 200, 100, 0, 512, 3, Byte(100) + 3 * 256, true},
        StepCase{"OnceStopsAtTheEnd", 100, 105, 100, 0, BytesPerFrame(1), 8, Byte(105), false},
        StepCase{"OncePastTheEndStopsAtIt", 100, 105, 103, 0, BytesPerFrame(4), 1, Byte(105),
                 false},
        StepCase{"LoopEndIsNeverPlayed", 100, 110, 100, kLoop, BytesPerFrame(1), 10, Byte(100),
                 true},
        StepCase{"LoopCarriesTheExcess", 100, 110, 100, kLoop, BytesPerFrame(3), 4, Byte(102),
                 true},
        // 100 -> 125: 15 past the end of a 10-byte loop, which wraps once and lands at 105.
        StepCase{"StepLongerThanTheLoop", 100, 110, 100, kLoop, BytesPerFrame(25), 1, Byte(105),
                 true},
        // 105 -> 130 -> 100, then 100 -> 125 -> 105.
        StepCase{"StepLongerThanTheLoopAgain", 100, 110, 100, kLoop, BytesPerFrame(25), 3,
                 Byte(105), true},
        // 100 -> 125 is 18 past the end of a 7-byte loop: 18 mod 7 = 4.
        StepCase{"StepSeveralLoopsLong", 100, 107, 100, kLoop, BytesPerFrame(25), 1, Byte(104),
                 true},
        StepCase{"LoopWithoutLengthStops", 110, 110, 100, kLoop, BytesPerFrame(1), 20, Byte(110),
                 false},
        StepCase{"OncePlacedPastItsEndPlaysOneFrame", 100, 110, 120, 0, BytesPerFrame(1), 5,
                 Byte(110), false},
        StepCase{"LoopPlacedPastItsEndWraps", 100, 110, 120, kLoop, BytesPerFrame(1), 1, Byte(101),
                 true},
        StepCase{"ZeroStepStandsStill", 100, 110, 104, 0, 0, 50, Byte(104), true},
        StepCase{"StoppedVoiceStaysPut", 100, 110, 104, kStopped, BytesPerFrame(1), 50, Byte(104),
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// A looping voice into the mix: every frame reads the byte its address stands on, across
// the wrap, at the full-volume, hard-left gains (16,384 / 32,768 of sample << 8).
TEST(Gf1VoiceMixTest, LoopingVoiceReadsTheLoopStartAfterItsEnd) {
  // Every byte holds its own address, so the level in the mix tells which byte was read.
  std::vector<std::uint8_t> memory(64 + kSpareBytes);
  for (std::uint32_t a = 0; a < memory.size(); ++a) memory[a] = static_cast<std::uint8_t>(a);
  Voice v;
  v.control = kLoop;
  v.start = Byte(10);
  v.end = Byte(14);
  v.current = Byte(10);
  v.frequency = BytesPerFrame(1);
  v.volume = 0xF00;
  v.pan = 0;
  constexpr int kFrames = 10;
  std::vector<std::int32_t> mix(2 * kFrames, 1);  // the voice adds to what is there
  RenderVoice(v, memory.data(), kFrames, /*to_dac=*/true, &MixFrames, mix.data());
  for (int f = 0; f < kFrames; ++f) {
    // The loop covers bytes 10 to 13, as 14 is the exclusive end; frame 4 is therefore back on
    // byte 10.
    const int byte = 10 + f % 4;
    // Frame 0 reads byte 10: 10 << 8 is 2,560, halved by the gain to 1,280, and the 1 already in
    // the mix makes 1,281.
    EXPECT_EQ(mix[2 * f], 1 + ((byte << 8) * 16384 >> 15)) << "frame " << f;
    EXPECT_EQ(mix[2 * f + 1], 1) << "frame " << f;
  }
  // Ten frames are two full loops of four bytes and two more steps, hence 10 + 2.
  EXPECT_EQ(v.current, Byte(12));
}

// One ramp step. In the control byte, 0x01 marks a stopped ramp, 0x08 a loop, 0x10 a loop that
// turns round and 0x40 the downward direction. rampStart is the low bound and rampEnd the high one
// in either direction.
struct RampCase {
  const char* name;
  int volume;
  std::uint8_t rampStart, rampEnd, rampControl, rate;
  int volumeAfter;
  std::uint8_t controlAfter;
  bool continues;
};

void PrintTo(const RampCase& c, std::ostream* os) {
  *os << c.name;
}

class Gf1RampStepTest : public ::testing::TestWithParam<RampCase> {};

// A step that reaches or passes its bound is clamped to it: 0xEF0 + 0x3F is 0xF2F and becomes
// 0xF00. A plain loop then jumps to the opposite bound, while a bidirectional one stays at this
// bound and flips 0x40, so 0x18 becomes 0x58.
TEST_P(Gf1RampStepTest, MovesTowardItsBoundAndStopsOrLoopsThere) {
  const RampCase& c = GetParam();
  Voice v;
  v.rampStart = c.rampStart;
  v.rampEnd = c.rampEnd;
  v.rampControl = c.rampControl;
  v.rampRate = c.rate;
  int volume = c.volume;
  // RampStep changes both the volume and the voice's control byte, so it must run before the two
  // checks below.
  EXPECT_EQ(RampStep(v, volume), c.continues);
  EXPECT_EQ(volume, c.volumeAfter);
  EXPECT_EQ(v.rampControl, c.controlAfter);
}

// Bounds 0x10 and 0xF0 are volumes 0x100 and 0xF00; rate 0x3F steps by 63.
INSTANTIATE_TEST_SUITE_P(
    Cases, Gf1RampStepTest,
    ::testing::Values(
        RampCase{"Up", 0x100, 0x10, 0xF0, 0x00, 0x3F, 0x13F, 0x00, true},
        RampCase{"UpReachesItsBound", 0xEC1, 0x10, 0xF0, 0x00, 0x3F, 0xF00, 0x01, false},
        RampCase{"UpPassesItsBound", 0xEF0, 0x10, 0xF0, 0x00, 0x3F, 0xF00, 0x01, false},
        RampCase{"UpFromAboveItsBound", 0xFFF, 0x10, 0x20, 0x00, 0x01, 0x200, 0x01, false},
        RampCase{"Down", 0x800, 0x10, 0xF0, 0x40, 0x3F, 0x7C1, 0x40, true},
        RampCase{"DownPassesItsBound", 0x120, 0x10, 0xF0, 0x40, 0x3F, 0x100, 0x41, false},
        RampCase{"LoopUpStartsAgainLow", 0xEF0, 0x10, 0xF0, 0x08, 0x3F, 0x100, 0x08, true},
        RampCase{"LoopDownStartsAgainHigh", 0x120, 0x10, 0xF0, 0x48, 0x3F, 0xF00, 0x48, true},
        RampCase{"BidirectionalTurnsDown", 0xEF0, 0x10, 0xF0, 0x18, 0x3F, 0xF00, 0x58, true},
        RampCase{"BidirectionalTurnsUp", 0x120, 0x10, 0xF0, 0x58, 0x3F, 0x100, 0x18, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct RampTimingCase {
  std::uint8_t rate;
  int period;
  int frames;
  int steps;      // ramp steps taken in those frames
  int waitAfter;  // frames until the next
};

void PrintTo(const RampTimingCase& c, std::ostream* os) {
  *os << "rate " << int{c.rate} << ", " << c.frames << " frames";
}

class Gf1RampTimingTest : public ::testing::TestWithParam<RampTimingCase> {};

// A ramp written just now steps with the first frame, then once every period.
TEST_P(Gf1RampTimingTest, StepsOncePerPeriod) {
  const RampTimingCase& c = GetParam();
  EXPECT_EQ(RampPeriod(c.rate), c.period);
  // With an increment of one, the rise in volume checked below counts the steps directly.
  EXPECT_EQ(RampIncrement(c.rate), 1);
  Voice v;  // the voice stopped, only its ramp runs
  v.rampStart = 0x00;
  // The bounds lie far from 0x100, so no case here reaches one and the ramp is still running at
  // the end.
  v.rampEnd = 0xFF;
  v.rampControl = 0;
  v.rampRate = c.rate;
  v.volume = 0x100;
  const Voice after = RunUnheard(v, c.frames);
  EXPECT_EQ(after.volume, 0x100 + c.steps);
  EXPECT_EQ(after.rampWait, c.waitAfter);
  EXPECT_TRUE(after.ramping());
}

// The top two bits of the rate pick the period, 1, 8, 64 or 512 frames, and the low six the
// increment. At period 8, 17 frames step on the 1st, 9th and 17th, leaving 7 to wait; 16 frames
// end just before the third step, with a wait of 0.
INSTANTIATE_TEST_SUITE_P(
    Rates, Gf1RampTimingTest,
    ::testing::Values(RampTimingCase{0x01, 1, 5, 5, 0}, RampTimingCase{0x41, 8, 16, 2, 0},
                      RampTimingCase{0x41, 8, 17, 3, 7}, RampTimingCase{0x81, 64, 1, 1, 63},
                      RampTimingCase{0x81, 64, 65, 2, 63}, RampTimingCase{0xC1, 512, 513, 2, 511}));

struct AmplitudeCase {
  std::uint16_t volume;
  int amplitude;
};

void PrintTo(const AmplitudeCase& c, std::ostream* os) {
  *os << "volume " << c.volume;
}

class Gf1VolumeLawTest : public ::testing::TestWithParam<AmplitudeCase> {};

// (256 + mantissa) << exponent, over 512: each exponent step doubles, the mantissa adds
// linearly within one.
TEST_P(Gf1VolumeLawTest, AmplitudeOfTheTwelveBitVolume) {
  EXPECT_EQ(Amplitude(GetParam().volume), GetParam().amplitude);
}

// 0x880 has exponent 8 and mantissa 128: 384 << 8 over 512 is 192. The division truncates, so
// 0x0FF, 511 over 512, is still silent.
INSTANTIATE_TEST_SUITE_P(Volumes, Gf1VolumeLawTest,
                         ::testing::Values(AmplitudeCase{0x000, 0}, AmplitudeCase{0x0FF, 0},
                                           AmplitudeCase{0x100, 1}, AmplitudeCase{0x800, 128},
                                           AmplitudeCase{0x880, 192}, AmplitudeCase{0xE00, 8192},
                                           AmplitudeCase{0xF00, 16384}, AmplitudeCase{0xFFF, 32704},
                                           AmplitudeCase{0x1F00, 16384}));  // 12 bits only

struct PanCase {
  std::uint16_t volume;
  std::uint8_t pan;
  Gains shares;  // /256
  Gains gains;   // the volume's amplitude times the shares
};

void PrintTo(const PanCase& c, std::ostream* os) {
  *os << "volume " << c.volume << ", pan " << int{c.pan};
}

class Gf1PanLawTest : public ::testing::TestWithParam<PanCase> {};

TEST_P(Gf1PanLawTest, SplitsTheAmplitudeLinearly) {
  const PanCase& c = GetParam();
  const Gains shares = PanShares(c.pan);
  EXPECT_EQ(shares.left, c.shares.left);
  EXPECT_EQ(shares.right, c.shares.right);
  const Gains gains = VoiceGains(c.volume, c.pan);
  EXPECT_EQ(gains.left, c.gains.left);
  EXPECT_EQ(gains.right, c.gains.right);
}

// The sixteen positions divide 256 in fifteenths, each side rounded down: pan 1 gives 14/15 as 238
// and 1/15 as 17, so the shares may sum to 255. There is no exact centre; 7 and 8 mirror each
// other.
INSTANTIATE_TEST_SUITE_P(Positions, Gf1PanLawTest,
                         ::testing::Values(PanCase{0xF00, 0, {256, 0}, {16384, 0}},
                                           PanCase{0xF00, 1, {238, 17}, {15232, 1088}},
                                           PanCase{0xF00, 7, {136, 119}, {8704, 7616}},
                                           PanCase{0xF00, 8, {119, 136}, {7616, 8704}},
                                           PanCase{0xFFF, 15, {0, 256}, {0, 32704}},
                                           PanCase{0x000, 7, {136, 119}, {0, 0}}));

}  // namespace
}  // namespace tidemark::platform::gf1
