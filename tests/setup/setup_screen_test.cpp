/*
 * Runs the setup screen on a fake text PC and checks what it paints, which SoundConfig it fills
 * and how far it reads the environment. A test sets the variables first; Run then queues the keys,
 * lets RunSetupScreen take them up to enter and returns the configuration. Arrows move the cursor,
 * space selects the item under it, and enter confirms what is selected. The painted cells stay in
 * the fake machine, so colours and text are checked after the screen has returned.
 */
#include "setup/setup_screen.h"

#include <gtest/gtest.h>

#include "setup/progress_line.h"
#include "tests/setup/fake_text_pc.h"

namespace tidemark::setup {
namespace {

class SetupScreenTest : public ::testing::Test {
 protected:
  // The keys are queued before the screen starts, since the fake fails on a read from an empty
  // queue. The list has to end with the enter that closes the screen; a key left over shows that
  // it closed too early.
  SoundConfig Run(const std::vector<std::string>& keys) {
    pc.Type(keys);
    SoundConfig config;
    RunSetupScreen(pc.m, config, testing::FakeTextPc::kTextSegment);
    EXPECT_TRUE(pc.keys.empty()) << "keys left over";
    return config;
  }
  // Item attribute on screen: menu column, row.
  std::uint8_t ItemAttribute(int column, int row) const {
    // Columns are 16 cells apart from column 2 and items start on row 15, so row 1 of the DMA
    // column is at 16, 18.
    return pc.Attribute(15 + row, 2 + 16 * column);
  }

  testing::FakeTextPc pc;
};

TEST_F(SetupScreenTest, DrawsTheScreenWithTheDefaultSelection) {
  Run({"enter"});
  EXPECT_EQ(pc.mode, 3);
  // With blinking on, bit 7 of an attribute makes the cell blink instead of brightening its
  // background, so 0xCF below is 0x4F blinking.
  EXPECT_EQ(pc.blinkEnabled, 1);
  EXPECT_EQ(pc.cursorShapes, (std::vector<std::uint16_t>{0x0100, 0x090A}));
  // In the menu 0x4F marks a selected item, 0xDF the cursor and 0x0E the rest. The cursor starts
  // on SB stereo while GRAVIS is selected, and 44100 comes with GRAVIS.
  const std::tuple<int, int, const char*, std::uint8_t> texts[] = {
      {1, 20, "VELMORA", 0x01},
      {1, 29, "presents ivitation intro to the party", 0x03},
      {2, 34, "TIDEMARK III", 0x0F},
      {3, 54, "MOLT", 0x02},
      {8, 49, "LEFT RIGHT UP DOWN,", 0x0F},
      {9, 59, "ENTER", 0xCF},
      {13, 2, "  MUSIC CARD ", 0x0B},
      {13, 66, "  FREQUENCY  ", 0x0B},
      {16, 2, "  SB stereo  ", 0xDF},
      {18, 2, "    GRAVIS   ", 0x4F},
      {19, 2, "  SB AWE 32  ", 0x0E},
      {16, 18, "      1      ", 0x4F},
      {20, 34, "      7      ", 0x4F},
      {22, 34, "     11      ", 0x0E},
      {17, 50, "     220H    ", 0x4F},
      {24, 66, "  44100 KHZ  ", 0x4F},
      {15, 66, "   6000 KHZ  ", 0x0E},
  };
  for (const auto& [row, column, text, attribute] : texts) {
    const int length = static_cast<int>(std::string_view(text).size());
    EXPECT_EQ(pc.Text(row, column, length), text) << "row " << row << " column " << column;
    EXPECT_EQ(pc.Attribute(row, column), attribute) << text;
  }
  EXPECT_EQ(pc.Text(7, 0, 80), std::string(80, ' ')) << "row 7 is kept for the progress line";
  EXPECT_EQ(pc.Text(20, 2, 13), std::string(13, ' ')) << "the card column has five items";
}

TEST_F(SetupScreenTest, MovingRedrawsTheOldItemAndSpaceMovesTheSelection) {
  // From row 1 the cursor goes to row 2, selects it and moves on to row 3, so these rows end in
  // three different colours.
  Run({"down", "space", "down", "enter"});
  EXPECT_EQ(ItemAttribute(0, 1), 0x0E);  // SB stereo, left by the cursor
  EXPECT_EQ(ItemAttribute(0, 2), 0x4F);  // SB mono, selected
  EXPECT_EQ(ItemAttribute(0, 3), 0xDF);  // GRAVIS: no longer selected, under the cursor
}

TEST_F(SetupScreenTest, SpaceOnTheSelectedItemCoversTheCursorHighlight) {
  // Space repaints the item in the selected colour although the cursor is still on it.
  Run({"down", "down", "space", "enter"});
  EXPECT_EQ(ItemAttribute(0, 3), 0x4F);  // GRAVIS: selected already, cursor on it
  EXPECT_EQ(ItemAttribute(0, 1), 0x0E);
}

// One run of the screen. Empty variables leave the fake's starting environment in place. The card
// is its row in the card column, from 0 for SILENT to 4 for SB AWE 32.
struct ScreenCase {
  const char* name;
  std::vector<std::string> variables;
  std::vector<std::string> keys;
  int card;
  int port, dma, irq, rate;
};

// SetupScreenTest already brings in ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring a second copy of that base.
class SetupScreenCases : public SetupScreenTest,
                         public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(SetupScreenCases, FillsSoundConfig) {
  const ScreenCase& c = GetParam();
  if (!c.variables.empty()) pc.SetVariables(c.variables);
  const SoundConfig config = Run(c.keys);
  EXPECT_EQ(config.card, c.card);
  EXPECT_EQ(config.basePort, c.port);
  EXPECT_EQ(config.dmaChannel, c.dma);
  EXPECT_EQ(config.irqLine, c.irq);
  EXPECT_EQ(config.outputRate, c.rate);
  // These three fields are not on the menu and must keep their defaults.
  const SoundConfig untouched;
  EXPECT_EQ(config.restartPosition, untouched.restartPosition);
  EXPECT_EQ(config.flags, untouched.flags);
  EXPECT_EQ(config.masterVolume, untouched.masterVolume);
}

// BLASTER gives SB mono, card 2, with or without a T field.
const std::string kBlaster = "BLASTER=A220 I5 D1 H5 P330 T6";
// The DMA channel is the second field and the IRQ the fourth: 20@,3,1,5,7 below gives DMA 3 and
// IRQ 5.
const std::string kUltrasnd = "ULTRASND=240,1,1,11,7";

// Seven downs in the DMA column reach row 8, and left then lands on row 4, the last card. P, M, K
// and H equal the scan codes 50h, 4Dh, 4Bh and 48h, so they move the cursor without a leading 0. A
// port digit counts as its character less '0': @ gives 16, so 20@ is 200h + 10h = 210h. Port 300h
// and IRQ 4 have no item, so 220h and 7 stay. Choosing 8000 with GRAVIS still returns 44100.
INSTANTIATE_TEST_SUITE_P(
    Screen, SetupScreenCases,
    ::testing::Values(
        ScreenCase{"Defaults", {}, {"enter"}, 3, 0x220, 1, 7, 44'100},
        ScreenCase{"Blaster", {kBlaster}, {"enter"}, 2, 0x220, 1, 5, 22'000},
        ScreenCase{"BlasterCursorOnStereo", {kBlaster}, {"space", "enter"}, 1, 0x220, 1, 5, 22'000},
        ScreenCase{"Ultrasnd", {kUltrasnd}, {"enter"}, 3, 0x240, 1, 11, 44'100},
        ScreenCase{"UltrasndCursorOnGravis",
                   {kUltrasnd},
                   {"up", "space", "enter"},
                   2,
                   0x240,
                   1,
                   11,
                   22'000},
        ScreenCase{"BothSetUltrasndWins",
                   {"BLASTER=A260 I5 D3", kUltrasnd},
                   {"enter"},
                   3,
                   0x240,
                   1,
                   11,
                   44'100},
        ScreenCase{"DownFromAweWrapsToSilent",
                   {},
                   {"down", "down", "down", "down", "space", "enter"},
                   0,
                   0x220,
                   1,
                   7,
                   22'000},
        ScreenCase{
            "UpFromSilentGoesToAwe", {}, {"up", "up", "space", "enter"}, 4, 0x220, 1, 7, 22'000},
        ScreenCase{"LeftFromDmaRow8LandsOnAwe",
                   {},
                   {"right", "down", "down", "down", "down", "down", "down", "down", "left",
                    "space", "enter"},
                   4,
                   0x220,
                   1,
                   7,
                   22'000},
        ScreenCase{"LeftKeepsRowsUpToFour",
                   {},
                   {"right", "down", "space", "left", "space", "enter"},
                   2,
                   0x220,
                   2,
                   7,
                   22'000},
        ScreenCase{"IrqColumnWrapsBothWays",
                   {},
                   {"right", "right", "up", "up", "space", "down", "down", "enter"},
                   3,
                   0x220,
                   1,
                   15,
                   44'100},
        ScreenCase{"RightStopsAtTheLastColumn",
                   {},
                   {"space", "right", "right", "right", "right", "right", "space", "enter"},
                   1,
                   0x220,
                   1,
                   7,
                   8'000},
        ScreenCase{"GravisAlwaysGets44100",
                   {},
                   {"right", "right", "right", "right", "space", "enter"},
                   3,
                   0x220,
                   1,
                   7,
                   44'100},
        ScreenCase{"SbMonoAt10000",
                   {},
                   {"down", "space", "right", "right", "right", "right", "space", "enter"},
                   2,
                   0x220,
                   1,
                   7,
                   10'000},
        ScreenCase{"EscapeIsIgnored", {}, {"esc", "esc", "enter"}, 3, 0x220, 1, 7, 44'100},
        ScreenCase{"PlainKMPHMoveLikeArrows",
                   {},
                   {"P", "M", "space", "K", "H", "space", "enter"},
                   1,
                   0x220,
                   2,
                   7,
                   22'000},
        ScreenCase{
            "OtherCharactersDoNothing", {}, {"k", "x", "1", "enter"}, 3, 0x220, 1, 7, 44'100},
        ScreenCase{
            "HexDigitsPastNine", {"ULTRASND=20@,3,1,5,7"}, {"enter"}, 3, 0x210, 3, 5, 44'100},
        ScreenCase{"ValuesWithoutAnItemKeepTheDefault",
                   {"BLASTER=A300 I4 D12"},
                   {"enter"},
                   2,
                   0x220,
                   1,
                   7,
                   22'000},
        ScreenCase{"PortBelow200H", {"BLASTER=A100 I7 D0"}, {"enter"}, 2, 0x220, 0, 7, 22'000},
        ScreenCase{"PortBetweenItems", {"BLASTER=A22F I7 D0"}, {"enter"}, 2, 0x220, 0, 7, 22'000},
        ScreenCase{"NameInsideAnotherVariable",
                   {"XBLASTER=A240 I5 D1"},
                   {"enter"},
                   2,
                   0x240,
                   1,
                   5,
                   22'000},
        ScreenCase{"MismatchRestartsAtTheNextByte",
                   {"UULTRASND=240,1,1,11,7", "BLASTER=A260 I5 D3"},
                   {"enter"},
                   2,
                   0x260,
                   3,
                   5,
                   22'000},
        ScreenCase{
            "ValueRunsOnIntoTheNextStrings", {"BLASTER=A2"}, {"enter"}, 2, 0x220, 1, 0, 22'000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupScreenTest, SearchStopsAtTheWordAfterTheLastString) {
  // The empty string ends the variables, so the BLASTER behind the word 1 is not found and the
  // defaults stay.
  pc.SetRawEnvironment(testing::FakeTextPc::kEnvironment,
                       std::string("PATH=C:\\\0\0\x01\0BLASTER=A240 I5 D3\0", 30));
  const SoundConfig config = Run({"enter"});
  EXPECT_EQ(config.card, 3);
  EXPECT_EQ(config.basePort, 0x220);
}

// The name lies at offset 33000, past the limit of 32768, and no zero byte ends the search
// earlier. From the usual segment these 40000 bytes would overwrite the program prefix, hence
// segment 2000h.
TEST_F(SetupScreenTest, BlockIsReadNoFurtherThan32KiB) {
  std::string block(40'000, 'A');
  block.replace(33'000, 18, "BLASTER=A240 I5 D3");
  pc.SetRawEnvironment(0x2000, block);
  EXPECT_EQ(Run({"enter"}).basePort, 0x220);
}

TEST_F(SetupScreenTest, BlockIsReadNoFurtherThanConventionalMemory) {
  // The name ends exactly at 640 KiB; what lies beyond is not part of the value.
  pc.SetRawEnvironment(0xA000, "A240 I5 D3 ");
  // This call comes second because the last one sets the segment in the prefix. Its 16 bytes run
  // from 9FFF0h up to A0000h.
  pc.SetRawEnvironment(0x9FFF, "XXXXXXXXBLASTER=");
  const SoundConfig config = Run({"enter"});
  // Card 2 shows that the name was found; reading on would have given port 240h, IRQ 5 and DMA 3.
  EXPECT_EQ(config.card, 2);
  EXPECT_EQ(config.basePort, 0x220);
  EXPECT_EQ(config.irqLine, 0);
  EXPECT_EQ(config.dmaChannel, 0);
}

TEST_F(SetupScreenTest, EnvironmentSegmentOutsideConventionalMemoryIsNotRead) {
  // Segment FFFFh is linear FFFF0h, above 640 KiB, so the defaults apply.
  pc.SetRawEnvironment(0xFFFF, "");
  EXPECT_EQ(Run({"enter"}).card, 3);
}

// The line is 12 + 2 + 22 = 36 characters long and fills columns 25 to 60. Each value is written
// over the one before, and the leading zero keeps the length the same.
TEST(ProgressLine, WritesTheTwoDigitsInRowSeven) {
  testing::FakeTextPc pc;
  for (const auto& [value, digits] : {std::pair{42, "42"}, {5, "05"}, {99, "99"}, {1, "01"}}) {
    PrintProgress(pc.m, value, testing::FakeTextPc::kTextSegment);
    EXPECT_EQ(pc.Text(7, 25, 36), std::string("Please wait ") + digits + "% calculation complete");
    EXPECT_EQ(pc.Attribute(7, 25), 0x0F);
    EXPECT_EQ(pc.Attribute(7, 60), 0x0F);
  }
  EXPECT_EQ(pc.Text(7, 61, 19), std::string(19, ' '));
}

}  // namespace
}  // namespace tidemark::setup
