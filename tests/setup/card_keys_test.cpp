/*
 * Checks the keys that pick a sound card on the setup menu, first as plain lists and then by
 * typing them at the screen. CardSelectionKeys starts from the cursor a machine's environment
 * gives, or from a menu that has already moved. The last test feeds its keys to RunSetupScreen on
 * a fake PC and compares the SoundConfig with that of a run that only confirms the presets.
 */
#include <gtest/gtest.h>

#include "setup/setup_screen.h"
#include "tests/setup/fake_text_pc.h"

namespace tidemark::setup {
namespace {

using Keys = std::vector<std::string>;

TEST(CardFromName, TheFiveNames) {
  EXPECT_EQ(CardFromName("silent"), CardType::kSilent);
  EXPECT_EQ(CardFromName("sb-stereo"), CardType::kSbStereo);
  EXPECT_EQ(CardFromName("sb-mono"), CardType::kSbMono);
  EXPECT_EQ(CardFromName("gus"), CardType::kGravis);
  EXPECT_EQ(CardFromName("sb-awe"), CardType::kSbAwe32);
  // Names match by exact case, and an unknown one yields no card rather than a default.
  EXPECT_EQ(CardFromName("GUS"), std::nullopt);
  EXPECT_EQ(CardFromName(""), std::nullopt);
}

TEST(CardSelectionKeys, ShortestWayFromThePresetCursor) {
  testing::FakeTextPc pc;
  // The cursor starts on row 1, SB stereo, although GRAVIS is selected. Row 3 is two downs away,
  // and row 0 is one up instead of four downs.
  EXPECT_EQ(CardSelectionKeys(pc.m, CardType::kGravis), (Keys{"down", "down", "space", "enter"}));
  EXPECT_EQ(CardSelectionKeys(pc.m, CardType::kSilent), (Keys{"up", "space", "enter"}));
  EXPECT_EQ(CardSelectionKeys(pc.m, CardType::kSbStereo), (Keys{"space", "enter"}));
  pc.SetVariables({"ULTRASND=240,1,1,11,7"});
  // ULTRASND puts the starting cursor on row 3, so row 1 is now two ups away.
  EXPECT_EQ(CardSelectionKeys(pc.m, CardType::kSbStereo), (Keys{"up", "up", "space", "enter"}));
}

TEST(CardSelectionKeys, FromAnotherColumnGoesLeftFirst) {
  SetupMenu menu;
  const SetupMenu::Draw nothing = [](int, std::uint8_t) {};
  for (const std::uint8_t key : {kKeyRight, kKeyRight, kKeyDown, kKeyDown, kKeyDown, kKeyDown})
    menu.Press(key, nothing);
  ASSERT_EQ(menu.cursor(), Position(2, 5));
  // Two lefts land on SB AWE 32 (row 4), one down more wraps to SILENT.
  EXPECT_EQ(CardSelectionKeys(menu, CardType::kSilent),
            (Keys{"left", "left", "down", "space", "enter"}));
}

// The keys typed at the real screen select the card and leave every other column at its
// preset, whatever the environment.
class CardSelectionOnScreen
    : public ::testing::TestWithParam<std::tuple<std::vector<std::string>, CardType>> {};

TEST_P(CardSelectionOnScreen, SelectsTheCardAndKeepsThePresets) {
  const auto& [variables, card] = GetParam();
  testing::FakeTextPc pc;
  pc.SetVariables(variables);
  SoundConfig presets;
  // Enter alone accepts the presets, which gives the baseline for this environment.
  pc.Type({"enter"});
  RunSetupScreen(pc.m, presets, testing::FakeTextPc::kTextSegment);

  pc.Type(CardSelectionKeys(pc.m, card));
  SoundConfig config;
  RunSetupScreen(pc.m, config, testing::FakeTextPc::kTextSegment);
  EXPECT_TRUE(pc.keys.empty());
  EXPECT_EQ(config.card, static_cast<std::uint8_t>(card));
  // The output rate is left out because it follows the card: 44100 for GRAVIS, 22000 for the
  // others.
  EXPECT_EQ(config.basePort, presets.basePort);
  EXPECT_EQ(config.dmaChannel, presets.dmaChannel);
  EXPECT_EQ(config.irqLine, presets.irqLine);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCardEveryPreset, CardSelectionOnScreen,
    ::testing::Combine(::testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"BLASTER=A240 I5 D3"},
                                         std::vector<std::string>{"ULTRASND=260,5,1,11,7"}),
                       ::testing::Values(CardType::kSilent, CardType::kSbStereo, CardType::kSbMono,
                                         CardType::kGravis, CardType::kSbAwe32)));

}  // namespace
}  // namespace tidemark::setup
