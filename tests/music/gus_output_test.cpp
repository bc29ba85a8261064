// The GUS player's output through the emulated card: what the two voice passes leave in
// the voices, interrupt by interrupt after a tick.
#include "music/gus/gus_output.h"

#include <gtest/gtest.h>

#include <memory>

#include "music/core/period_table.h"
#include "music/gus/table_dump.h"
#include "tests/music/harness.h"

namespace tidemark::testing {
namespace {

using music::GusPlayer;
using music::GusVolumeTable;
using Voice = platform::Gf1::Voice;

constexpr std::uint16_t kPeriodC2 = 428;
constexpr std::uint16_t kPeriodD2 = 381;
// Card address of the second sample after a first of 4,000 bytes (and its extra byte).
constexpr std::uint32_t kSecondSample = 4032;

// Voice positions carry nine fraction bits below the byte address, so byte 4000 is 4000 << 9;
// Byte0 shifts them away again.
std::uint32_t Address(std::uint32_t byte) {
  return byte << 9;
}

class GusOutputTest : public ::testing::Test {
 protected:
  GusOutputTest() : h(music::PlayerPath::kGus) {}

  // Row 0 plays C-2 with sample 1; row 1 is `second_row` (none when empty).
  void Play(const std::string& second_row, SampleSpec second = {}) {
    // Sample 1 is 4,000 bytes at volume 64 without a loop, long enough to sound through row 0. A
    // failed ASSERT here leaves only this helper, not the calling test.
    ModuleSpec spec;
    spec.samples[1] = {4000, 0, 64, 0, 0};
    if (second.length != 0) spec.samples[2] = second;
    spec.patterns = {{"C-2 01 ..."}};
    if (!second_row.empty()) spec.patterns[0].push_back(second_row);
    ASSERT_TRUE(h.Play(spec));
  }
  // Runs to the tick that reads row `row` and then `interrupts` clock interrupts.
  void RunToRow(int row, int interrupts) {
    // Rows last six ticks and row 0 is read at tick 1, so row 1 is read at tick 1 + 6 = 7. Ticks
    // already run are taken off, and RunTicks does nothing for a count of zero or less.
    h.RunTicks(1 + 6 * row - h.ticks);
    for (int i = 0; i < interrupts; ++i) h.Interrupt();
  }
  void MoreInterrupts(int n) {
    for (int i = 0; i < n; ++i) h.Interrupt();
  }
  Voice V0() { return h.gf1().VoiceAt(0); }
  std::uint32_t Byte0() { return V0().current >> 9; }
  GusPlayer& gus() { return h.players.gus; }

  Harness h;
};

TEST(GusVolumeTableTest, LevelsFollowTheVolume) {
  const std::pair<int, std::uint16_t> cases[] = {{0, 0x1000},  {1, 0x8FF0},  {2, 0x9FF0},
                                                 {3, 0xA800},  {16, 0xCFF0}, {32, 0xDFF0},
                                                 {33, 0xE080}, {48, 0xE800}, {63, 0xEF80}};
  for (const auto& [v, entry] : cases) EXPECT_EQ(GusVolumeTable[v], entry) << "entry " << v;
  // On the card's logarithmic scale each entry's amplitude is about 256 per volume step.
  for (int v = 1; v < 64; ++v) {
    // The card's level is the entry's upper 12 bits. Entry 32, 0xDFF0, must come out at 256 * 32 =
    // 8192, give or take 64. Entry 0 is left out of the loop, where its tolerance would be zero.
    EXPECT_NEAR(platform::gf1::Amplitude(GusVolumeTable[v] >> 4), 256 * v, 2 * v) << v;
  }
}

TEST(GusTableDumpTest, FilesHoldLittleEndianWordsByPeriodAndByVolume) {
  const std::vector<std::uint8_t> frequency = music::FrequencyTableBytes(music::FrequencyTable{});
  ASSERT_EQ(frequency.size(), 909u * 2);
  const auto word = [](const std::vector<std::uint8_t>& b, int i) {
    return b[2 * i] | (b[2 * i + 1] << 8);
  };
  EXPECT_EQ(word(frequency, 53), 0);
  EXPECT_EQ(word(frequency, 54), 2762);
  // Frequency falls as the period rises: twice the period, 856, gives half of 348.
  EXPECT_EQ(word(frequency, 428), 348);
  EXPECT_EQ(word(frequency, 856), 174);
  EXPECT_EQ(word(frequency, 908), music::FrequencyTable{}[908]);
  const std::vector<std::uint8_t> volume = music::GusVolumeTableBytes();
  ASSERT_EQ(volume.size(), 128u);
  EXPECT_EQ(word(volume, 0), 0x1000);
  EXPECT_EQ(word(volume, 63), 0xEF80);
}

TEST_F(GusOutputTest, ResetAndStartLeaveTheCardPlayingWithTheStartPans) {
  Play("");
  EXPECT_TRUE(h.gf1().audible());
  EXPECT_EQ(h.gf1().activeVoices(), 25);
  // The card shares 617,400 voice updates a second among its active voices: 617,400 / 25 = 24,696.
  EXPECT_EQ(h.gf1().FrameRate(), 24'696);
  const int pans[] = {3, 12, 12, 3, 3, 12, 12, 3, 2, 13, 2};
  for (int v = 0; v < 11; ++v) EXPECT_EQ(h.gf1().VoiceAt(v).pan, pans[v]) << "voice " << v;
  EXPECT_EQ(h.gf1().VoiceAt(24).pan, 2);
  const Voice spare = h.gf1().VoiceAt(20);
  EXPECT_FALSE(spare.playing());
  EXPECT_EQ(spare.rampRate, 0x3F);
  EXPECT_EQ(spare.volume, 0x100);
  h.Call(GusPlayer::kStop);
  EXPECT_FALSE(h.gf1().audible());
  for (int v = 0; v < 25; ++v) {
    EXPECT_FALSE(h.gf1().VoiceAt(v).playing()) << v;
    EXPECT_FALSE(h.gf1().VoiceAt(v).ramping()) << v;
  }
}

TEST_F(GusOutputTest, SilentChannelStartsItsNoteAtTheSixthInterruptWithoutAFade) {
  Play("");
  // The first voice pass acts at the third interrupt after the tick, the second at the sixth. Five
  // interrupts in, the voice must still be stopped.
  RunToRow(0, 3);
  EXPECT_FALSE(V0().playing());
  EXPECT_EQ(V0().rampStart, V0().rampEnd) << "a ramp from silence to silence";
  MoreInterrupts(2);
  EXPECT_FALSE(V0().playing());
  MoreInterrupts(1);
  const Voice v = V0();
  EXPECT_TRUE(v.playing());
  EXPECT_EQ(v.control & 0x08, 0) << "the sample does not loop";
  EXPECT_EQ(v.current, Address(0));
  EXPECT_EQ(v.end, Address(4000));
  EXPECT_EQ(v.frequency, music::FrequencyTable{}[kPeriodC2]);
  EXPECT_TRUE(v.ramping());
  EXPECT_EQ(v.rampControl & 0x40, 0) << "upward";
  // Volume 64 scales to (64 * 255) >> 8 = 63, and a ramp bound is the high byte of that entry:
  // 0xEF.
  EXPECT_EQ(v.rampEnd, GusVolumeTable[63] >> 8);
}

TEST_F(GusOutputTest, SoundingChannelFadesAtTheThirdInterruptAndRestartsAtTheSixth) {
  Play("D-2 01 ...");
  RunToRow(1, 2);
  EXPECT_FALSE(V0().ramping());
  // 0xEF80 >> 4 is 0xEF8. A ramp bound holds just 0xEF, so the last digit has to come from a
  // direct volume write.
  EXPECT_EQ(V0().volume, GusVolumeTable[63] >> 4) << "the level the passes wrote directly";
  const std::uint32_t before = Byte0();
  EXPECT_GT(before, 900u);
  MoreInterrupts(1);
  EXPECT_TRUE(V0().ramping());
  EXPECT_EQ(V0().rampControl & 0x40, 0x40) << "downward";
  // The start register holds the lower bound even for a downward ramp: 0x1000 >> 8 = 0x10.
  EXPECT_EQ(V0().rampStart, 0x10);
  MoreInterrupts(2);
  EXPECT_GT(Byte0(), before) << "the old note plays on while it fades";
  MoreInterrupts(1);
  const Voice v = V0();
  EXPECT_EQ(v.current, Address(0)) << "restarted from the sample's start";
  EXPECT_EQ(v.volume, 0x100) << "the fade reached silence before the restart";
  EXPECT_TRUE(v.playing());
  EXPECT_EQ(v.rampControl & 0x40, 0) << "ramping back up";
  EXPECT_EQ(v.frequency, music::FrequencyTable{}[kPeriodD2]);
}

TEST_F(GusOutputTest, NewSampleWithoutANoteCarriesOnFromTheSameOffset) {
  Play("--- 02 ...", {4000, 0, 48, 0, 0});
  RunToRow(1, 3);
  EXPECT_EQ(V0().rampControl & 0x40, 0x40) << "a sample switch fades out first";
  MoreInterrupts(2);
  const std::uint32_t old_offset = Byte0();
  MoreInterrupts(1);
  const Voice v = V0();
  // Stops the test before the unsigned subtraction below could wrap.
  ASSERT_GE(v.current >> 9, kSecondSample);
  const std::uint32_t offset = (v.current >> 9) - kSecondSample;
  // The offset read in the pass lies at most one interrupt (25 frames at 0.34 bytes) on.
  EXPECT_GE(offset, old_offset);
  EXPECT_LE(offset, old_offset + 9);
  EXPECT_EQ(v.end, Address(kSecondSample + 4000));
  EXPECT_TRUE(v.playing());
  // (48 * 255) >> 8 is 47, so the new sample's own volume sets the level although the row has no
  // note.
  EXPECT_EQ(v.rampEnd, GusVolumeTable[(48 * 255) >> 8] >> 8);
}

TEST_F(GusOutputTest, NewSampleShorterThanTheOffsetContinuesFromItsLastByte) {
  Play("--- 02 ...", {100, 0, 64, 0, 0});
  RunToRow(1, 5);
  // Makes sure that the running offset is past the 100-byte sample; otherwise the checks below
  // would not exercise the limit.
  EXPECT_GT(Byte0(), 100u);
  MoreInterrupts(1);
  EXPECT_EQ(V0().current, Address(kSecondSample + 99));
  EXPECT_EQ(V0().end, Address(kSecondSample + 100));
}

TEST_F(GusOutputTest, SampleOffsetWithoutANoteMovesTheRunningVoice) {
  // Effect 9 with parameter 08 means offset 8 * 256 = 2048 bytes.
  Play("--- .. 908");
  RunToRow(1, 3);
  EXPECT_EQ(V0().rampControl & 0x40, 0x40) << "faded out before the jump";
  MoreInterrupts(3);
  EXPECT_EQ(V0().current, Address(2048));
  EXPECT_TRUE(V0().playing());
  EXPECT_EQ(V0().rampControl & 0x40, 0) << "ramped back up";
}

TEST_F(GusOutputTest, SampleOffsetWithTheSameSampleAndNoNoteIsIgnored) {
  Play("--- 01 908");
  RunToRow(1, 3);
  EXPECT_FALSE(V0().ramping()) << "no fade";
  MoreInterrupts(3);
  // Below 2048 there was no jump, and above 900 no restart from byte 0 either.
  EXPECT_LT(Byte0(), 2048u);
  EXPECT_GT(Byte0(), 900u);
}

TEST_F(GusOutputTest, MutedVoicesRunAtSilenceAndComeBackAtTheirVolumes) {
  Play("");
  RunToRow(0, 6);
  music::PlayerCall mute;
  // Flag value 2 mutes. The voices follow in the passes after the next tick, hence one tick and
  // six interrupts before looking.
  mute.values[0] = 2;
  h.Call(GusPlayer::kSetFlags, mute);
  h.RunTicks(1);
  MoreInterrupts(6);
  EXPECT_EQ(V0().volume, 0x100);
  EXPECT_FALSE(V0().ramping());
  EXPECT_TRUE(V0().playing());
  const std::uint32_t muted_at = Byte0();
  h.Call(GusPlayer::kSetFlags, {});
  // This is the third tick and row 1 comes at the seventh, so no new note can account for the
  // voice coming back.
  h.RunTicks(1);
  MoreInterrupts(6);
  EXPECT_EQ(V0().volume, GusVolumeTable[63] >> 4);
  EXPECT_GT(Byte0(), muted_at) << "the voice kept running";
}

struct ScaleCase {
  std::uint8_t volume;  // the sample's
  std::uint16_t level;  // what the voice holds once the note has sounded a tick
};

class GusVolumeLevelTest : public GusOutputTest, public ::testing::WithParamInterface<ScaleCase> {};

// At master and music volume 255 the scale is 255: volume 64 uses entry 63, volume 1 entry 0.
TEST_P(GusVolumeLevelTest, ChannelVolumeMapsThroughTheScaleToTheTable) {
  ModuleSpec spec;
  spec.samples[1] = {4000, 0, GetParam().volume, 0, 0};
  spec.patterns = {{"C-2 01 ..."}};
  ASSERT_TRUE(h.Play(spec));
  EXPECT_EQ(gus().musicScale(), 255);
  // The second tick's passes are awaited because the first tick's only start the ramp; after them
  // the voice holds the full 12-bit level.
  RunToRow(0, 0);
  h.RunTicks(1);
  MoreInterrupts(6);
  EXPECT_EQ(V0().volume, GetParam().level >> 4);
}

// Volume 32 gives (32 * 255) >> 8 = 31, thus entry 31, 0xDF00, and not entry 32, 0xDFF0; volume 1
// gives 255 >> 8 = 0, silence.
INSTANTIATE_TEST_SUITE_P(Volumes, GusVolumeLevelTest,
                         ::testing::Values(ScaleCase{64, 0xEF80}, ScaleCase{1, 0x1000},
                                           ScaleCase{32, 0xDF00}));

// The reset writes the board control and the codec's mixer only on a GUS MAX.
TEST_F(GusOutputTest, ResetSetsUpTheGusMaxCodec) {
  // Values the reset must replace, so that a codec left untouched cannot pass. Only the first
  // entry names its type; the others take it from there.
  for (const auto& [index, value] : {std::pair{2, 0x9F}, {3, 0x9F}, {6, 0x3F}, {7, 0x3F}}) {
    h.machine.Out(0x220 + 0x10C, static_cast<std::uint8_t>(index));
    h.machine.Out(0x220 + 0x10D, static_cast<std::uint8_t>(value));
  }
  h.Call(GusPlayer::kResetCard);
  // At base 0x220 the codec's port is 0x32C: 0x40 | (0x2C >> 4) = 0x42.
  EXPECT_EQ(h.gf1().boardControl(), 0x42);
  EXPECT_EQ(h.gf1().codecRegister(2), 8);
  EXPECT_EQ(h.gf1().codecRegister(3), 8);
  EXPECT_EQ(h.gf1().codecRegister(6), 0);
  EXPECT_EQ(h.gf1().codecRegister(7), 0);
}

TEST(GusOlderBoardTest, RevisionFFSkipsTheCodec) {
  FakeHost host;
  auto machine = std::make_unique<platform::Machine>(host, platform::CpuModel::k386, 0);
  platform::Gf1 gf1(*machine, 0x220, platform::Gf1Board::kClassic);
  std::vector<std::uint16_t> writes;
  platform::PortClaim board(machine->ports());
  // 0x326 is base 0x220 + 0x106, the board control; 0x32C and 0x32D are the codec's index and data
  // ports. The handlers record the port of a write, not its value.
  board.Add(0x326, 0x326, {}, [&](std::uint16_t p, std::uint8_t) { writes.push_back(p); });
  board.Add(0x32C, 0x32D, {}, [&](std::uint16_t p, std::uint8_t) { writes.push_back(p); });
  GusPlayer gus(*machine);
  gus.Enter(GusPlayer::kResetCard, {});
  EXPECT_TRUE(writes.empty()) << writes.size() << " writes to the board control or codec";
  EXPECT_EQ(gf1.activeVoices(), 25) << "the rest of the reset happened";
}

}  // namespace
}  // namespace tidemark::testing
