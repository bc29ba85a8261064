#include "platform/devices/gf1.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "forms/forms.h"
#include "tests/support/fake_host.h"

namespace tidemark::platform {
namespace {

constexpr std::uint16_t kBase = 0x240;

// Keeps what the card plays, or gives the card no output at all (nobody listens).
class ListeningHost : public testing::FakeHost, public SoundOutput {
 public:
  explicit ListeningHost(bool listening = true) : listening_(listening) {}
  SoundOutput* AddSoundSource() override { return listening_ ? this : nullptr; }
  void Play(std::span<const std::int16_t> frames, double frame_rate) override {
    played.insert(played.end(), frames.begin(), frames.end());
    rate = frame_rate;
  }
  std::vector<std::int16_t> played;
  double rate = 0;

 private:
  bool listening_;
};

// A card in a machine of its own, driven port by port as a program would; time moves
// only when a test renders frames.
class CardRig {
 public:
  explicit CardRig(Gf1Board board = Gf1Board::kMax, bool heard = true)
      : host(heard),
        machine_storage(std::make_unique<Machine>(host, CpuModel::k386, 0)),
        machine(*machine_storage),
        gf1(machine, kBase, board) {
    Reg8(0x4C, 3);          // run, DAC on
    Reg8(0x0E, 0xD8);       // 25 voices
    machine.Out(kBase, 1);  // line out on
  }

  void Reg8(std::uint8_t reg, std::uint8_t v) {
    machine.Out(kBase + 0x103, reg);
    machine.Out(kBase + 0x105, v);
  }
  void Reg16(std::uint8_t reg, std::uint16_t v) {
    machine.Out(kBase + 0x103, reg);
    machine.Out(kBase + 0x104, static_cast<std::uint8_t>(v));
    machine.Out(kBase + 0x105, static_cast<std::uint8_t>(v >> 8));
  }
  std::uint16_t Read16(std::uint8_t reg) {
    machine.Out(kBase + 0x103, reg);
    const std::uint8_t low = machine.In(kBase + 0x104);
    return static_cast<std::uint16_t>(low | (machine.In(kBase + 0x105) << 8));
  }
  void Select(int voice) { machine.Out(kBase + 0x102, static_cast<std::uint8_t>(voice)); }
  // Byte address as the voice registers encode it.
  void Address(std::uint8_t high_reg, std::uint32_t a) {
    Reg16(high_reg, static_cast<std::uint16_t>(a >> 7));
    Reg16(high_reg + 1, static_cast<std::uint16_t>((a & 0x7F) << 9));
  }
  void Poke(std::uint32_t address, std::uint8_t byte) {
    Reg16(0x43, static_cast<std::uint16_t>(address));
    Reg8(0x44, static_cast<std::uint8_t>(address >> 16));
    machine.Out(kBase + 0x107, byte);
  }
  // Voice `voice` ready to play bytes [start, end) at one byte per frame, at a volume and
  // pan, its ramp stopped; control 0 plays once, 8 loops.
  void SetUpVoice(int voice, std::uint32_t start, std::uint32_t end, std::uint8_t control,
                  std::uint16_t volume = 0xF000, std::uint8_t pan = 7) {
    Select(voice);
    Reg8(0x00, 3);
    Reg8(0x0D, 3);
    Address(0x02, start);
    Address(0x04, end);
    Address(0x0A, start);
    Reg16(0x01, 1024);  // 1.0 byte per frame
    Reg16(0x09, volume);
    Reg8(0x0C, pan);
    Reg8(0x00, control);
  }
  // Renders `n` more frames and returns them, left and right interleaved.
  std::vector<std::int16_t> Frames(int n) {
    const int rate = gf1.FrameRate();
    frames_ += n;
    host.now = (frames_ * kPitHz + rate - 1) / rate;
    gf1.Drain(host.now);
    std::vector<std::int16_t> out;
    out.swap(host.played);
    return out;
  }
  // The voice's current byte address.
  std::uint32_t Position(int voice) { return gf1.VoiceAt(voice).current >> 9; }

  ListeningHost host;
  std::unique_ptr<Machine> machine_storage;  // the port table is too large for the stack
  Machine& machine;
  Gf1 gf1;

 private:
  std::int64_t frames_ = 0;
};

class Gf1Test : public ::testing::Test, protected CardRig {
 protected:
  explicit Gf1Test(Gf1Board board = Gf1Board::kMax) : CardRig(board) {}
};

TEST_F(Gf1Test, CardMemoryIsWrittenAndReadThroughTheAddressRegisters) {
  Poke(0x12345, 0xA5);
  Poke(0xFFFFF, 0x5A);
  EXPECT_EQ(gf1.Peek(0x12345), 0xA5);
  EXPECT_EQ(gf1.Peek(0xFFFFF), 0x5A);
  Reg16(0x43, 0x2345);
  Reg8(0x44, 0x01);
  EXPECT_EQ(machine.In(kBase + 0x107), 0xA5);
}

TEST_F(Gf1Test, VoiceAddressesKeepTheirEncodingOnReadback) {
  Select(3);
  Address(0x0A, 0xABCDE);
  const std::uint16_t high = Read16(0x8A);
  const std::uint16_t low = Read16(0x8B);
  EXPECT_EQ(high, 0xABCDE >> 7);
  EXPECT_EQ(low, (0xABCDE & 0x7F) << 9);
  EXPECT_EQ(((high << 7) | ((low >> 9) & 0x7F)) & 0xFFFF, 0xBCDE);
  EXPECT_EQ(gf1.VoiceAt(3).current, 0xABCDEu << 9);
  Select(0);
  EXPECT_EQ(gf1.VoiceAt(0).current, 0u) << "registers belong to the selected voice";
}

TEST_F(Gf1Test, LoopingVoiceWrapsFromTheEndToTheLoopStart) {
  SetUpVoice(0, 100, 110, 8);
  Frames(9);
  EXPECT_EQ(Position(0), 109u);
  Frames(1);
  EXPECT_EQ(Position(0), 100u) << "the end address itself is never played";
  Frames(25);
  EXPECT_EQ(Position(0), 105u);
  EXPECT_TRUE(gf1.VoiceAt(0).playing());
}

// The card renders up to the moment of each access, so a voice started between two
// drains sounds from the frame of the write, not from the drain.
TEST_F(Gf1Test, RegisterWriteTakesEffectAtItsFrame) {
  for (std::uint32_t a = 0; a < 4; ++a) Poke(a, 64);
  SetUpVoice(0, 0, 4, 3);  // set up, stopped
  Frames(10);
  const int rate = gf1.FrameRate();
  host.now = (40 * kPitHz + rate - 1) / rate;  // the moment frame 40 falls due
  Reg8(0x00, 8);
  const std::vector<std::int16_t> out = Frames(60);
  for (int f = 0; f < 30; ++f) ASSERT_EQ(out[2 * f], 0) << "frame " << 10 + f;
  for (int f = 30; f < 60; ++f) ASSERT_NE(out[2 * f], 0) << "frame " << 10 + f;
}

TEST_F(Gf1Test, LoopStepCarriesPastTheEndIntoTheLoop) {
  SetUpVoice(0, 100, 110, 8);
  Reg16(0x01, 3 * 1024);  // three bytes a frame
  Frames(4);              // 100 -> 112, which is 2 past the end
  EXPECT_EQ(Position(0), 102u);
}

// A step longer than the whole loop lands where the overshoot, taken modulo the loop's
// length, puts it: never past the end, never before the start.
TEST_F(Gf1Test, StepLongerThanTheLoopWrapsWithinIt) {
  SetUpVoice(0, 100, 104, 8);
  Reg16(0x01, 11 * 1024);  // eleven bytes a frame over a loop of four
  // 111 -> 103, 114 -> 102, 113 -> 101, 112 -> 100, 111 -> 103.
  for (const std::uint32_t expected : {103u, 102u, 101u, 100u, 103u}) {
    Frames(1);
    EXPECT_EQ(Position(0), expected);
  }
  // A step of 9.5 bytes over a loop of three, frame after frame.
  SetUpVoice(1, 300, 303, 8);
  Reg16(0x01, 9 * 1024 + 512);
  Reg16(0x09, 0);  // silent: only the address matters here
  std::uint32_t at = 300u << 9;  // in 512ths of a byte, as the voice counts
  for (int f = 0; f < 40; ++f) {
    Frames(1);
    at += (9u << 9) + 256;
    if (at >= 303u << 9) at = (300u << 9) + (at - (303u << 9)) % (3u << 9);
    ASSERT_EQ(gf1.VoiceAt(1).current, at) << "frame " << f;
  }
  EXPECT_TRUE(gf1.VoiceAt(1).playing());
}

TEST_F(Gf1Test, PlayOnceVoiceStopsAtTheEndAndFallsSilent) {
  for (std::uint32_t a = 200; a < 210; ++a) Poke(a, 100);
  SetUpVoice(1, 200, 205, 0);
  const std::vector<std::int16_t> out = Frames(8);
  EXPECT_NE(out[2 * 4], 0) << "the last byte before the end plays";
  EXPECT_EQ(out[2 * 5], 0);
  EXPECT_EQ(out[2 * 7], 0);
  const Gf1::Voice v = gf1.VoiceAt(1);
  EXPECT_FALSE(v.playing());
  EXPECT_EQ(v.control & 1, 1) << "the stopped bit reads back";
  EXPECT_EQ(v.current >> 9, 205u);
}

TEST_F(Gf1Test, VoicePlacedPastItsEndPlaysOneFrameAndStops) {
  for (std::uint32_t a = 100; a < 130; ++a) Poke(a, 100);
  SetUpVoice(0, 100, 110, 0);
  Select(0);
  Address(0x0A, 120);
  const std::vector<std::int16_t> out = Frames(5);
  EXPECT_NE(out[0], 0);
  EXPECT_EQ(out[2], 0);
  EXPECT_FALSE(gf1.VoiceAt(0).playing());
  EXPECT_EQ(Position(0), 110u);
}

TEST_F(Gf1Test, InterpolationAtTheTopAddressReadsAddressZero) {
  Poke(0xFFFFF, 0);
  Poke(0, 64);
  SetUpVoice(0, 0xFFFFF, 0xFFFFF, 8, 0xF000, 0);
  Address(0x0A, 0xFFFFF);
  Reg16(0x0B, static_cast<std::uint16_t>((0xFFFFF & 0x7F) << 9 | 0x100));  // half way on
  const std::vector<std::int16_t> out = Frames(1);
  EXPECT_EQ(out[0], ((32 * 256) * ((gf1::Amplitude(0xF00) * 256) >> 8)) >> 15);
}

TEST_F(Gf1Test, SamplesAreInterpolatedBetweenNeighbouringBytes) {
  Poke(300, 0);
  Poke(301, 64);
  SetUpVoice(0, 300, 302, 0, 0xF000, 0);
  Reg16(0x01, 512);  // half a byte per frame
  const std::vector<std::int16_t> out = Frames(2);
  const int amplitude = gf1::Amplitude(0xF00);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], ((32 * 256 * amplitude) >> 15) * 256 >> 8);
}

// Sets the program's level before the card is made, which takes its voice loop's form
// then, and forgets it after.
class AtLevel {
 public:
  explicit AtLevel(forms::Level level) { forms::SetLevel(level); }
  ~AtLevel() { forms::ClearLevel(); }
};

// Every frame of a voice over varied bytes, against the interpolation, volume and pan laws
// frame by frame, at steps from a slow fraction to the fastest (the voice loop's AVX2 form
// takes the bytes by different means at slow and fast steps; every one must give these
// frames), with the card made at each level the processor has.
class Gf1StepTest : public ::testing::WithParamInterface<std::tuple<forms::Level, std::uint16_t>>,
                    private AtLevel,
                    public Gf1Test {
 protected:
  Gf1StepTest() : AtLevel(std::get<0>(GetParam())) {}
  void SetUp() override {
    if (std::get<0>(GetParam()) > forms::ProcessorLevel()) GTEST_SKIP() << "not this processor's";
  }
};

TEST_P(Gf1StepTest, EveryFrameFollowsTheInterpolationVolumeAndPanLaws) {
  constexpr std::uint32_t kStart = 1000;
  constexpr int kFrames = 300;
  constexpr std::uint32_t kEnd = kStart + 64 * kFrames + 64;  // never reached
  std::vector<std::uint8_t> bytes(kEnd + 1);
  std::uint32_t noise = 12345;
  for (std::uint32_t a = kStart; a <= kEnd; ++a) {
    noise = noise * 1103515245u + 12345u;
    bytes[a] = static_cast<std::uint8_t>(noise >> 16);
    Poke(a, bytes[a]);
  }
  const std::uint16_t frequency = std::get<1>(GetParam());
  constexpr std::uint8_t kPan = 4;
  SetUpVoice(0, kStart, kEnd, 8, 0xE800, kPan);
  Reg16(0x0B, static_cast<std::uint16_t>((kStart & 0x7F) << 9 | 0x135));  // a fraction on
  Reg16(0x01, frequency);
  EXPECT_EQ(gf1.voiceForm(), std::get<0>(GetParam()) == forms::Level::kPortable
                                 ? gf1::VoiceForm::kPlain
                                 : gf1::VoiceForm::kAvx2);
  const std::vector<std::int16_t> out = Frames(kFrames);
  ASSERT_EQ(out.size(), 2u * kFrames);
  const int gain_left = (gf1::Amplitude(0xE80) * ((15 - kPan) * 256 / 15)) >> 8;
  const int gain_right = (gf1::Amplitude(0xE80) * (kPan * 256 / 15)) >> 8;
  std::uint32_t current = kStart << 9 | 0x135;
  for (int f = 0; f < kFrames; ++f, current += frequency >> 1) {
    const int s0 = static_cast<std::int8_t>(bytes[current >> 9]);
    const int s1 = static_cast<std::int8_t>(bytes[(current >> 9) + 1]);
    // The slope's half rounds down.
    const int sample = s0 * 256 + (((s1 - s0) * static_cast<int>(current & 0x1FF)) >> 1);
    ASSERT_EQ(out[2 * f], (sample * gain_left) >> 15) << "frame " << f;
    ASSERT_EQ(out[2 * f + 1], (sample * gain_right) >> 15) << "frame " << f;
  }
}

// The levels of the voice loop's two forms; frequency values: a quarter byte a frame, just
// below and above one byte, around the largest step the loop takes its bytes from one load
// for, and the fastest.
INSTANTIATE_TEST_SUITE_P(
    Steps, Gf1StepTest,
    ::testing::Combine(::testing::Values(forms::Level::kPortable, forms::Level::kAvx2),
                       ::testing::Values(256, 1022, 1026, 1792, 1794, 4000, 0xFFFE)),
    [](const auto& info) {
      return std::string(forms::NameOf(std::get<0>(info.param))) + "_" +
             std::to_string(std::get<1>(info.param));
    });

struct RampCase {
  std::uint16_t from;  // 16-bit volume register value
  std::uint8_t to;     // ramp bound (high byte)
  std::uint8_t rate;
  std::uint8_t control;  // 0x00 up, 0x40 down
  int updates;           // ramp steps until it stops
};

class Gf1RampTest : public Gf1Test, public ::testing::WithParamInterface<RampCase> {};

// A ramp moves by its increment once per 1, 8, 64 or 512 frames, and stops on the update
// that reaches or passes its bound, which the volume then holds.
TEST_P(Gf1RampTest, TakesTheUpdatesItsRateImplies) {
  const RampCase c = GetParam();
  const int period = 1 << (3 * (c.rate >> 6));
  Select(2);
  Reg16(0x09, c.from);
  Reg8(0x06, c.rate);
  Reg8(0x07, c.control == 0 ? 0x10 : c.to);
  Reg8(0x08, c.control == 0 ? c.to : 0xFF);
  Reg8(0x0D, c.control);
  Frames(period * (c.updates - 2) + 1);  // the first update comes with the first frame
  EXPECT_TRUE(gf1.VoiceAt(2).ramping()) << "one update before the bound";
  Frames(period);
  const Gf1::Voice v = gf1.VoiceAt(2);
  EXPECT_FALSE(v.ramping());
  EXPECT_EQ(v.volume, c.to << 4);
  Frames(3 * period);
  EXPECT_EQ(gf1.VoiceAt(2).volume, c.to << 4);
}

INSTANTIATE_TEST_SUITE_P(Rates, Gf1RampTest,
                         ::testing::Values(
                             // 0x100 up to 0xEF0 by 63: 3,568 / 63 = 56.6, so 57 updates.
                             RampCase{0x1000, 0xEF, 0x3F, 0x00, 57},
                             // and back down from 0xEF80 (0xEF8) to 0x100: 56.8, 57.
                             RampCase{0xEF80, 0x10, 0x3F, 0x40, 57},
                             // 1 per 8 frames over 0x10.
                             RampCase{0x1000, 0x11, 0x41, 0x00, 16},
                             // 4 per 64 frames over 0x20.
                             RampCase{0x1000, 0x12, 0x84, 0x00, 8},
                             // 32 per 512 frames over 0x40.
                             RampCase{0x3000, 0x2C, 0xE0, 0x40, 2}));

TEST_F(Gf1Test, RampStartsFromTheCurrentVolumeAndCanBeStopped) {
  Select(0);
  Reg16(0x09, 0x8000);
  Reg8(0x06, 0x3F);
  Reg8(0x07, 0x10);
  Reg8(0x08, 0xF0);
  Reg8(0x0D, 0x00);
  Frames(10);
  EXPECT_EQ(gf1.VoiceAt(0).volume, 0x800 + 10 * 63);
  Reg8(0x0D, 3);
  Frames(10);
  EXPECT_EQ(gf1.VoiceAt(0).volume, 0x800 + 10 * 63);
  EXPECT_EQ(Read16(0x89), (0x800 + 10 * 63) << 4);
}

// A constant sample byte at several volumes: each exponent step doubles the level, the
// mantissa adds linearly within a step, and 0x1000 is as good as silent.
TEST_F(Gf1Test, VolumeIsLogarithmicInTheExponentAndLinearInTheMantissa) {
  for (std::uint32_t a = 0; a < 64; ++a) Poke(a, 127);
  const auto level = [&](std::uint16_t volume) {
    SetUpVoice(0, 0, 64, 8, volume, 0);
    return Frames(1)[0];
  };
  const int full = level(0xF000);
  EXPECT_NEAR(full, 127 * 256 / 2, 64);
  EXPECT_NEAR(level(0xE000), full / 2, 1);
  EXPECT_NEAR(level(0xC000), full / 8, 1);
  EXPECT_NEAR(level(0xE800), full * 3 / 4, 1);
  EXPECT_NEAR(level(0xEF80), full * (256 + 0xF8) / 512, 1);
  EXPECT_LE(level(0x1000), 1);
  EXPECT_EQ(gf1::Amplitude(0xFFF), 32704);
}

struct PanCase {
  std::uint8_t pan;
  int left;  // /256 of the voice's level
  int right;
};

class Gf1PanTest : public Gf1Test, public ::testing::WithParamInterface<PanCase> {};

TEST_P(Gf1PanTest, SplitsTheVoiceBetweenLeftAndRight) {
  const PanCase c = GetParam();
  for (std::uint32_t a = 0; a < 4; ++a) Poke(a, 64);
  SetUpVoice(0, 0, 4, 8, 0xF000, c.pan);
  const std::vector<std::int16_t> out = Frames(1);
  const int level = (64 * 256 * gf1::Amplitude(0xF00)) >> 15;
  EXPECT_EQ(out[0], (level * c.left) >> 8);
  EXPECT_EQ(out[1], (level * c.right) >> 8);
}

INSTANTIATE_TEST_SUITE_P(Positions, Gf1PanTest,
                         ::testing::Values(PanCase{0, 256, 0}, PanCase{3, 204, 51},
                                           PanCase{7, 136, 119}, PanCase{12, 51, 204},
                                           PanCase{15, 0, 256}));

TEST_F(Gf1Test, VoicesMixAndOnlyActiveVoicesPlay) {
  for (std::uint32_t a = 0; a < 4; ++a) Poke(a, 32);
  SetUpVoice(0, 0, 4, 8, 0xF000, 0);
  SetUpVoice(24, 0, 4, 8, 0xF000, 0);
  SetUpVoice(25, 0, 4, 8, 0xF000, 0);  // beyond the 25 active voices
  const int one = Frames(1)[0];
  SetUpVoice(24, 0, 4, 0, 0xF000, 0);
  Select(24);
  Reg8(0x00, 3);
  EXPECT_EQ(Frames(1)[0], one / 2);
}

struct RateCase {
  std::uint8_t activeRegister;
  int rate;
};

class Gf1RateTest : public Gf1Test, public ::testing::WithParamInterface<RateCase> {};

TEST_P(Gf1RateTest, OutputRateFollowsTheActiveVoices) {
  Reg8(0x0E, GetParam().activeRegister);
  EXPECT_EQ(gf1.FrameRate(), GetParam().rate);
  machine.RunSoundUntil(kPitHz);  // the card's own events play it chunk by chunk
  gf1.Drain(kPitHz);
  EXPECT_NEAR(static_cast<double>(host.played.size()) / 2, GetParam().rate, 1);
  EXPECT_EQ(host.rate, GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(Voices, Gf1RateTest,
                         ::testing::Values(RateCase{0xCD, 44'100}, RateCase{0xD8, 24'696},
                                           RateCase{0xDF, 19'293}, RateCase{0xC0, 44'100}));

TEST_F(Gf1Test, OutputNeedsTheRunningSynthesizerAndTheLineOut) {
  for (std::uint32_t a = 0; a < 4; ++a) Poke(a, 64);
  SetUpVoice(0, 0, 4, 8, 0xF000, 0);
  EXPECT_TRUE(gf1.audible());
  EXPECT_NE(Frames(1)[0], 0);
  machine.Out(kBase, 3);  // line out off: the voice runs on unheard
  EXPECT_FALSE(gf1.audible());
  EXPECT_EQ(Frames(2)[0], 0);
  EXPECT_EQ(Position(0), 3u);
  machine.Out(kBase, 1);
  Reg8(0x4C, 0);  // reset: nothing runs
  EXPECT_EQ(Frames(2)[0], 0);
  EXPECT_EQ(Position(0), 3u);
  Reg8(0x4C, 1);  // running, DAC off
  EXPECT_EQ(Frames(1)[0], 0);
  EXPECT_EQ(Position(0), 0u);
}

TEST_F(Gf1Test, ResetClearsDmaTimerAndSamplingControl) {
  Reg8(0x41, 0x05);
  Reg8(0x45, 0x0C);
  Reg8(0x49, 0x01);
  machine.Out(kBase + 0x103, 0x41);
  EXPECT_EQ(machine.In(kBase + 0x105), 0x05);
  Reg8(0x4C, 0);
  for (std::uint8_t reg : {0x41, 0x45, 0x49}) {
    machine.Out(kBase + 0x103, reg);
    EXPECT_EQ(machine.In(kBase + 0x105), 0) << std::hex << int{reg};
  }
  machine.Out(kBase + 0x103, 0x8F);
  EXPECT_EQ(machine.In(kBase + 0x105) & 0xC0, 0xC0) << "no voice interrupt pending";
  EXPECT_EQ(machine.In(kBase + 0x006), 0);
}

TEST_F(Gf1Test, GusMaxAnswersItsRevisionAndHoldsCodecRegisters) {
  EXPECT_EQ(machine.In(kBase + 0x506), Gf1::kMaxRevision);
  machine.Out(kBase + 0x106, 0x42);
  EXPECT_EQ(gf1.boardControl(), 0x42);
  machine.Out(kBase + 0x10C, 6);
  machine.Out(kBase + 0x10D, 0x11);
  machine.Out(kBase + 0x10C, 6);
  EXPECT_EQ(machine.In(kBase + 0x10D), 0x11);
  EXPECT_EQ(gf1.codecRegister(2), 8) << "the auxiliary input starts at 0 dB";
}

TEST_F(Gf1Test, GusMaxCodecAuxiliaryInputSetsTheSynthesizerLevel) {
  for (std::uint32_t a = 0; a < 4; ++a) Poke(a, 64);
  SetUpVoice(0, 0, 4, 8, 0xF000, 7);
  const std::vector<std::int16_t> unity = Frames(1);
  machine.Out(kBase + 0x10C, 2);
  machine.Out(kBase + 0x10D, 12);  // 6 dB down on the left
  machine.Out(kBase + 0x10C, 3);
  machine.Out(kBase + 0x10D, 0x88);  // right muted
  const std::vector<std::int16_t> out = Frames(1);
  EXPECT_NEAR(out[0], unity[0] / 2, unity[0] / 100 + 1);
  EXPECT_EQ(out[1], 0);
}

// With nobody listening the card mixes nothing, and its voices must still move on as a
// heard card's do (the program reads their positions): loops, ends, steps and ramps.
TEST(Gf1Unheard, VoicesMoveOnAsWhenHeard) {
  CardRig heard(Gf1Board::kMax, true);
  CardRig unheard(Gf1Board::kMax, false);
  for (CardRig* card : {&heard, &unheard}) {
    for (std::uint32_t a = 0; a < 4096; ++a) card->Poke(a, static_cast<std::uint8_t>(a * 7));
    for (int v = 0; v < 8; ++v) {
      const auto start = static_cast<std::uint32_t>(100 + 300 * v);
      // Loops, play-once voices, and steps from under one byte to longer than the loop.
      card->SetUpVoice(v, start, start + 20 + 13 * static_cast<std::uint32_t>(v), v % 3 == 0 ? 0 : 8);
      card->Reg16(0x01, static_cast<std::uint16_t>(300 + 2900 * v));
      if (v % 2 == 1) {  // a ramp down from full volume
        card->Reg8(0x06, static_cast<std::uint8_t>(0x3F - 8 * v));
        card->Reg8(0x07, 0x10);
        card->Reg8(0x08, 0xF0);
        card->Reg8(0x0D, 0x40);
      }
    }
  }
  for (int step = 0; step < 40; ++step) {
    heard.Frames(37 + step);
    unheard.Frames(37 + step);
    for (int v = 0; v < 8; ++v) {
      const Gf1::Voice a = heard.gf1.VoiceAt(v);
      const Gf1::Voice b = unheard.gf1.VoiceAt(v);
      ASSERT_EQ(b.current, a.current) << "voice " << v << ", step " << step;
      ASSERT_EQ(b.control, a.control) << "voice " << v << ", step " << step;
      ASSERT_EQ(b.volume, a.volume) << "voice " << v << ", step " << step;
      ASSERT_EQ(b.rampControl, a.rampControl) << "voice " << v << ", step " << step;
    }
  }
  EXPECT_FALSE(heard.gf1.VoiceAt(0).playing()) << "a play-once voice reached its end";
  EXPECT_NE(heard.gf1.VoiceAt(1).volume, 0xF000 >> 4) << "a ramp moved the volume";
  EXPECT_TRUE(unheard.host.played.empty());
}

class Gf1ClassicTest : public Gf1Test {
 protected:
  Gf1ClassicTest() : Gf1Test(Gf1Board::kClassic) {}
};

TEST_F(Gf1ClassicTest, OlderBoardHasNoRevisionRegisterAndNoCodec) {
  EXPECT_EQ(machine.In(kBase + 0x506), 0xFF);
  machine.Out(kBase + 0x10C, 2);
  machine.Out(kBase + 0x10D, 0x80);
  EXPECT_EQ(machine.In(kBase + 0x10D), 0xFF);
  for (std::uint32_t a = 0; a < 4; ++a) Poke(a, 64);
  SetUpVoice(0, 0, 4, 8, 0xF000, 0);
  EXPECT_NE(Frames(1)[0], 0) << "the synthesizer reaches the line out directly";
}

}  // namespace
}  // namespace tidemark::platform
