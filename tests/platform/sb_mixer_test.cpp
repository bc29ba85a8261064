/*
 * Drives the mixer chip on its own, without a card or machine, through its index and data
 * registers. A register must be selected before each write to a different one, and the results are
 * read back as levels, the stereo flag or raw register values.
 */
#include "platform/devices/sb_mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace tidemark::platform {
namespace {

struct LevelCase {
  std::uint8_t master;
  std::uint8_t voice;
  int left;  // 256ths
  int right;
};

// GoogleTest calls this to show a failing case. The casts matter, because a std::uint8_t would
// print as a character.
void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << "master " << int{c.master} << " voice " << int{c.voice};
}

class SbMixerLevelTest : public ::testing::TestWithParam<LevelCase> {};

// Each nibble n counts n + 1 sixteenths; master and voice multiply; high nibble left.
TEST_P(SbMixerLevelTest, MasterTimesVoiceOnEachSide) {
  const LevelCase& c = GetParam();
  SbMixer mixer;
  mixer.SelectIndex(SbMixer::kMaster);
  mixer.WriteData(c.master);
  mixer.SelectIndex(SbMixer::kVoice);
  mixer.WriteData(c.voice);
  EXPECT_EQ(mixer.VoiceLevels().left, c.left);
  EXPECT_EQ(mixer.VoiceLevels().right, c.right);
}

// For 0x0F and 0xF7, left is (0 + 1) * (15 + 1) = 16 and right is (15 + 1) * (7 + 1) = 128. A zero
// nibble still counts one, so the lowest level is 1, not silence.
INSTANTIATE_TEST_SUITE_P(Levels, SbMixerLevelTest,
                         ::testing::Values(LevelCase{0xFF, 0xFF, 256, 256},
                                           LevelCase{0x99, 0x99, 100, 100},
                                           LevelCase{0x00, 0x00, 1, 1},
                                           LevelCase{0xF0, 0xFF, 256, 16},
                                           LevelCase{0x0F, 0xF7, 16, 128}));

TEST(SbMixerTest, RegisterZeroResetsTheChip) {
  SbMixer mixer;
  EXPECT_EQ(mixer.Register(SbMixer::kVoice), 0x99);
  EXPECT_EQ(mixer.Register(SbMixer::kMaster), 0x99);
  EXPECT_FALSE(mixer.stereo());
  mixer.SelectIndex(SbMixer::kOutput);
  mixer.WriteData(SbMixer::kStereoBit);
  mixer.SelectIndex(SbMixer::kVoice);
  mixer.WriteData(0x11);
  mixer.SelectIndex(0x30);
  mixer.WriteData(0x42);
  EXPECT_TRUE(mixer.stereo());
  // The data port reads whichever register was selected last, here 0x30.
  EXPECT_EQ(mixer.ReadData(), 0x42);
  mixer.SelectIndex(SbMixer::kReset);
  mixer.WriteData(0x5A);
  EXPECT_FALSE(mixer.stereo());
  EXPECT_EQ(mixer.Register(SbMixer::kVoice), 0x99);
  EXPECT_EQ(mixer.Register(0x30), 0x00);
  EXPECT_EQ(mixer.Register(SbMixer::kReset), 0x00) << "the reset value is not stored";
}

}  // namespace
}  // namespace tidemark::platform
