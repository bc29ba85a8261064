/*
 * Drives the emulated display through ports and video memory, then checks the registers, timing
 * and RGB pixels that come back. Most tests write text cells, graphics bytes or palette entries,
 * render at a chosen frame and compare single pixels. Port reads take their time from the fake
 * host's clock, while rendering and the text state take a clock argument, so the two can be set
 * apart. The pixel helpers look at the last rendered image, so a render has to come before them.
 */
#include "platform/devices/vga.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/machine/machine.h"
#include "platform/devices/pit.h"
#include "platform/services/bios_timer.h"
#include "tests/support/tiny_font.h"
#include "tests/support/fake_host.h"

namespace tidemark::platform {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

class VgaTest : public ::testing::Test {
 protected:
  // A cell is two bytes, the character and then its attribute, with 80 cells to a row: row 24,
  // column 79 starts at byte (24 * 80 + 79) * 2 = 3998. The attribute's low four bits pick the
  // foreground and the next three the background; bit 7 means blinking or a bright background,
  // depending on the blink setting.
  void Cell(int row, int column, std::uint8_t code, std::uint8_t attribute) {
    const std::uint32_t at = Vga::kTextBase + static_cast<std::uint32_t>(row * 80 + column) * 2;
    machine.memory().Write8(at, code);
    machine.memory().Write8(at + 1, attribute);
  }
  // Takes the row length from the image, so it serves both the 720-pixel text picture and the
  // 320-pixel graphics one.
  Rgb Pixel(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 3;
    return {image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
  }
  // Pixel (x, y) of text cell (row, column).
  Rgb CellPixel(int row, int column, int x, int y) const {
    // A cell is nine pixels wide although glyphs have eight columns, so x = 8 is the extra column
    // that the display fills in by its own rule.
    return Pixel(column * 9 + x, row * 16 + y);
  }
  // Uses the first clock of the frame, so a case at the frame where a blink phase turns also pins
  // the exact boundary.
  void RenderFrame(std::int64_t frame) { vga.Render(image, Vga::FrameStart(frame)); }

  // Members are built in declaration order, and each of the first two is passed to the next one's
  // constructor, so this order must be kept.
  testing::FakeHost host;
  Machine machine{host, CpuModel::k386, 0};
  // The four codes around 0xC0 to 0xDF share one glyph, so a difference in their ninth column can
  // only come from the code.
  Vga vga{machine, testing::TinyFont({{'A', testing::kSolidGlyph},
                                      {'T', testing::kTopRowGlyph},
                                      {0xBF, testing::kRightColumnGlyph},
                                      {0xC0, testing::kRightColumnGlyph},
                                      {0xDF, testing::kRightColumnGlyph},
                                      {0xE0, testing::kRightColumnGlyph}})};
  RgbImage image;
};

// Six-bit DAC levels scaled to eight bits: 21 gives 85, 42 gives 170 and 63 gives 255.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBlue{0, 0, 170};
constexpr Rgb kBrown{170, 85, 0};
constexpr Rgb kGrey{170, 170, 170};
constexpr Rgb kBrightBlue{85, 85, 255};
constexpr Rgb kYellow{255, 255, 85};

TEST_F(VgaTest, DacDataAdvancesEveryThirdByteAndWrapsAt256) {
  // Nine bytes fill entries 254, 255 and, after the wrap, 0. The index then stands at 1, which is
  // what reading the port back returns.
  machine.Out(0x3C8, 254);
  for (std::uint8_t v : {1, 2, 3, 4, 5, 6, 0xFF, 8, 9}) machine.Out(0x3C9, v);
  EXPECT_EQ(vga.DacEntry(254), (Rgb{1, 2, 3}));
  EXPECT_EQ(vga.DacEntry(255), (Rgb{4, 5, 6}));
  EXPECT_EQ(vga.DacEntry(0), (Rgb{63, 8, 9}));  // six bits kept
  EXPECT_EQ(machine.In(0x3C8), 1);
  // The read index has its own port. Six reads starting at 255 cross the same wrap and return the
  // stored 63, not the 0xFF that was written.
  machine.Out(0x3C7, 255);
  std::array<std::uint8_t, 6> read{};
  for (auto& v : read) v = machine.In(0x3C9);
  EXPECT_EQ(read, (std::array<std::uint8_t, 6>{4, 5, 6, 63, 8, 9}));
}

TEST(VgaFrames, FrameBoundariesAreExactAndConsistent) {
  EXPECT_EQ(Vga::FrameStart(125875), 2142954872);  // the definition, with no rounding drift
  EXPECT_EQ(Vga::FrameAt(kPitHz), 70);             // 70.086 frames in a second
  for (std::int64_t f : {1, 2, 3, 1000, 123456}) {
    EXPECT_EQ(Vga::FrameAt(Vga::FrameStart(f)), f);
    // The clock just before a frame's start still belongs to the frame before, so FrameAt and
    // FrameStart must round in matching directions.
    EXPECT_EQ(Vga::FrameAt(Vga::FrameStart(f) - 1), f - 1);
    // A frame is about 17,024.47 clocks (2142954872 / 125875), so whole-clock lengths have to mix
    // 17,024 and 17,025.
    const Clocks length = Vga::FrameStart(f + 1) - Vga::FrameStart(f);
    EXPECT_TRUE(length == 17024 || length == 17025) << length;
  }
}

TEST_F(VgaTest, RetraceBitIsSetInTheLastClocksOfEachFrame) {
  const Clocks end = Vga::FrameStart(7);
  // The bit covers the half-open range from end - kRetraceClocks up to end; both edges are tried
  // from either side. The last case sets the clock back to 0, so the bit must follow from the time
  // alone and not from earlier reads.
  const std::pair<Clocks, std::uint8_t> cases[] = {{end - Vga::kRetraceClocks - 1, 0x00},
                                                   {end - Vga::kRetraceClocks, 0x08},
                                                   {end - 1, 0x08},
                                                   {end, 0x00},
                                                   {0, 0x00}};
  for (const auto& [t, bit] : cases) {
    host.now = t;
    EXPECT_EQ(machine.In(0x3DA) & 0x08, bit) << t;
  }
}

TEST_F(VgaTest, StatusReadsLetTheVirtualClockMove) {
  // Each status read moves the clock by the poll step, so three reads give 21. A loop that polls
  // for retrace would otherwise spin forever on a clock that stands still.
  host.status_poll_step = 7;
  for (int i = 0; i < 3; ++i) machine.In(0x3DA);
  EXPECT_EQ(host.now, 21);
}

// The timer calibration the program runs at start-up, against this timer and display.
TEST_F(VgaTest, TimerCalibrationAgainstTheRetraceMeasuresOneFrame) {
  Pit pit{machine};
  BiosTimer bios{machine};
  // The starting clocks fall at different points of a frame, so the result must not depend on
  // where the first wait begins.
  for (Clocks start : {0, 5000, 16990, 400000}) {
    host.now = start;
    host.status_poll_step = 3;
    const auto wait_retrace_start = [&] {
      // A retrace already under way is waited out first. Stopping at the first set bit could catch
      // one in the middle and shorten the measured frame.
      while (machine.In(0x3DA) & 0x08) {
      }
      while (!(machine.In(0x3DA) & 0x08)) {
      }
    };
    machine.Cli();
    wait_retrace_start();
    // Counter 0 in mode 3 with a reload of 0, which counts as 65,536. It is started right at a
    // retrace, so the count at the next retrace measures one frame.
    machine.Out(0x43, 0x36);
    machine.Out(0x40, 0);
    machine.Out(0x40, 0);
    machine.Sti();
    wait_retrace_start();
    machine.Cli();
    // Latches the count so that its low and high bytes belong to the same moment, although they
    // are read one after the other.
    machine.Out(0x43, 0x00);
    const std::uint8_t lo = machine.In(0x40);
    const std::uint8_t hi = machine.In(0x40);
    const int c = hi << 8 | lo;
    // In mode 3 the counter drops by two per clock, hence the halving. A frame of 17,024 clocks
    // leaves 65536 - 34048 = 31488, which gives 17024 + 5 = 17029. A frame fits well within the
    // 32,768 clocks the counter takes to wrap.
    const int period = ((65536 - c) % 65536) / 2 + 5;
    // 17,024 or 17,025 clocks per frame, each end found within one poll step.
    EXPECT_GE(period, 17024 + 5 - 3) << start;
    EXPECT_LE(period, 17025 + 5 + 3) << start;
    machine.Out(0x43, 0x36);
    machine.Out(0x40, static_cast<std::uint8_t>(period));
    machine.Out(0x40, static_cast<std::uint8_t>(period >> 8));
    machine.Sti();
    EXPECT_EQ(pit.period(), static_cast<std::uint32_t>(period));
  }
}

TEST_F(VgaTest, TextColoursGoThroughTheAttributeMappingIntoTheDac) {
  // Attribute 0x1E is foreground 14 on background 1.
  Cell(0, 0, 'A', 0x1E);
  Cell(0, 1, ' ', 0x1E);  // no glyph: background only
  Cell(0, 2, 'A', 0x06);
  RenderFrame(0);
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 400);
  EXPECT_EQ(CellPixel(0, 0, 3, 5), kYellow);
  EXPECT_EQ(CellPixel(0, 1, 3, 5), kBlue);
  EXPECT_EQ(CellPixel(0, 2, 3, 5), kBrown);  // colour 6 is DAC entry 0x14
  machine.Out(0x3C8, 0x3E);                  // yellow's entry, rewritten
  for (std::uint8_t v : {10, 20, 30}) machine.Out(0x3C9, v);
  RenderFrame(0);
  // Six bits grow to eight by more than a multiplication by 4: 20 becomes 81, not 80. The cell
  // itself was not touched, so the new colour comes from the DAC alone.
  EXPECT_EQ(CellPixel(0, 0, 3, 5), (Rgb{40, 81, 121}));
}

TEST_F(VgaTest, GlyphRowsLandOnTheirScanLines) {
  Cell(3, 4, 'T', 0x07);
  RenderFrame(0);
  EXPECT_EQ(CellPixel(3, 4, 0, 0), kGrey);
  EXPECT_EQ(CellPixel(3, 4, 7, 0), kGrey);
  EXPECT_EQ(CellPixel(3, 4, 8, 0), kBlack);  // ninth column blank for letters
  EXPECT_EQ(CellPixel(3, 4, 0, 1), kBlack);
}

TEST_F(VgaTest, BlinkBitHidesTheCharacterInTheOffPhaseOrBrightensTheBackground) {
  // 0x9E is 0x1E with bit 7 set. With blinking on, the background stays colour 1 and the character
  // shows for 32 frames and hides for 32; with it off, the same bit turns the background into
  // colour 9.
  Cell(0, 0, 'A', 0x9E);
  Cell(0, 1, ' ', 0x9E);
  const struct {
    bool blink;
    std::int64_t frame;
    Rgb character;
    Rgb blank;
  } cases[] = {{true, 0, kYellow, kBlue},        {true, 31, kYellow, kBlue},
               {true, 32, kBlue, kBlue},         {true, 63, kBlue, kBlue},
               {true, 64, kYellow, kBlue},       {false, 0, kYellow, kBrightBlue},
               {false, 32, kYellow, kBrightBlue}};
  for (const auto& c : cases) {
    vga.SetBlinkEnabled(c.blink);
    RenderFrame(c.frame);
    EXPECT_EQ(CellPixel(0, 0, 2, 2), c.character) << c.blink << " " << c.frame;
    EXPECT_EQ(CellPixel(0, 1, 2, 2), c.blank) << c.blink << " " << c.frame;
  }
}

TEST_F(VgaTest, CursorCoversItsScanLinesInTheCellsForegroundAndBlinks) {
  Cell(2, 5, ' ', 0x0E);
  vga.SetCursorPosition(2, 5);
  vga.SetCursorShape(14, 15);
  const struct {
    std::uint8_t start, end;
    std::int64_t frame;
    // The cursor shows for 16 frames and hides for 16, twice the rate of blinking text. A start
    // line beyond the end line hides it, and so does bit 5 of the start value; equal lines leave
    // one scan line.
    bool shown;
  } cases[] = {{14, 15, 0, true},  {14, 15, 15, true}, {14, 15, 16, false},
               {14, 15, 32, true}, {1, 0, 0, false},   {0x20 | 14, 15, 0, false},
               {15, 15, 0, true}};
  for (const auto& c : cases) {
    vga.SetCursorShape(c.start, c.end);
    RenderFrame(c.frame);
    // Samples the ninth column of the bottom line: the cursor spans the full cell width, even over
    // a space.
    EXPECT_EQ(CellPixel(2, 5, 8, 15), c.shown ? kYellow : kBlack)
        << int{c.start} << "-" << int{c.end} << " frame " << c.frame;
  }
  vga.SetCursorShape(14, 15);
  RenderFrame(0);
  EXPECT_EQ(CellPixel(2, 5, 0, 13), kBlack);  // above the shape
  EXPECT_EQ(CellPixel(2, 6, 0, 15), kBlack);  // next cell
}

TEST_F(VgaTest, NinthColumnRepeatsTheEighthOnlyForLineDrawingCodes) {
  const std::pair<std::uint8_t, bool> cases[] = {
      {0xBF, false}, {0xC0, true}, {0xDF, true}, {0xE0, false}};
  int column = 0;
  for (const auto& [code, ninth] : cases) Cell(0, column++, code, 0x07);
  RenderFrame(0);
  column = 0;
  for (const auto& [code, ninth] : cases) {
    EXPECT_EQ(CellPixel(0, column, 7, 9), kGrey) << int{code};
    EXPECT_EQ(CellPixel(0, column, 8, 9), ninth ? kGrey : kBlack) << int{code};
    ++column;
  }
}

TEST_F(VgaTest, Mode13hShowsBytesThroughTheDacScaledToEightBits) {
  vga.SetMode(0x13);
  // Byte 2 * 320 + 3 is the pixel at x = 3, y = 2.
  machine.memory().Write8(Vga::kGraphicsBase + 2 * 320 + 3, 200);
  machine.Out(0x3C8, 200);
  for (std::uint8_t v : {63, 32, 1}) machine.Out(0x3C9, v);
  vga.Render(image, 0);
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 200);
  // 63 must reach full 255, where a plain multiplication by 4 would stop at 252.
  EXPECT_EQ(Pixel(3, 2), (Rgb{255, 130, 4}));
  EXPECT_EQ(Pixel(4, 2), kBlack);  // cleared by the mode set, entry 0 black
}

TEST_F(VgaTest, ModeSetLoadsTheDefaultColourTables) {
  const struct {
    std::uint8_t mode, index;
    Rgb colour;
  } cases[] = {{0x03, 0x01, {0, 0, 42}},   {0x03, 0x14, {42, 21, 0}},  {0x03, 0x07, {42, 42, 42}},
               {0x03, 0x38, {21, 21, 21}}, {0x03, 0x3F, {63, 63, 63}}, {0x03, 0x40, {0, 0, 0}},
               {0x13, 0x06, {42, 21, 0}},  {0x13, 0x0F, {63, 63, 63}}, {0x13, 0x10, {0, 0, 0}},
               {0x13, 0x1F, {63, 63, 63}}, {0x13, 0x20, {0, 0, 63}},   {0x13, 0xFF, {0, 0, 0}}};
  for (const auto& c : cases) {
    // Spoils the entry first, so the expected colour can only come from the mode set. Brown shows
    // that the tables differ by mode: entry 0x14 in text mode, entry 0x06 in mode 0x13.
    machine.Out(0x3C8, c.index);
    for (int i = 0; i < 3; ++i) machine.Out(0x3C9, 0x11);
    vga.SetMode(c.mode);
    EXPECT_EQ(vga.DacEntry(c.index), c.colour) << int{c.mode} << " " << int{c.index};
  }
}

TEST_F(VgaTest, TextModeSetFillsTheScreenWithGreySpaces) {
  Cell(24, 79, 'A', 0x4F);
  vga.SetMode(0x13);
  vga.SetMode(0x03);
  for (int i = 0; i < 80 * 25; ++i) {
    // Read as a little-endian word: character 0x20 in the low byte, attribute 0x07 in the high
    // byte.
    ASSERT_EQ(machine.memory().Read16(Vga::kTextBase + static_cast<std::uint32_t>(i) * 2), 0x0720)
        << i;
  }
}

TEST(VgaFont, RejectsGlyphsLargerThanTheCell) {
  testing::FakeHost host;
  Machine machine{host, CpuModel::k386, 0};
  // Nine pixels need two bytes per row, so the data has the right size for its 16-line glyphs and
  // the width is what gets refused.
  PsfFont wide(9, 16, std::vector<std::uint8_t>(2 * 16 * 4, 0), {});
  EXPECT_THROW(Vga(machine, std::move(wide)), std::runtime_error);
}

// A host redraws the text screen only when its state changes: the state must change
// whenever the picture does, and only then, and a phase may turn only where
// NextTextPhaseChange says.
TEST_F(VgaTest, TextStateChangesExactlyWhenTheTextPictureDoes) {
  Cell(0, 0, 'A', 0x07);
  vga.SetCursorPosition(0, 0);
  std::vector<std::uint8_t> state, previous_state;
  RgbImage previous_image;
  Clocks next_phase = 0;
  int changes = 0;
  for (std::int64_t frame = 0; frame < 200; ++frame) {
    // Frame 40 lies in the hidden half of the blink, so the new character is not visible yet and
    // the picture stays the same.
    if (frame == 40) Cell(1, 1, 'A', 0x87);  // something blinks from here
    if (frame == 50) Cell(2, 2, 'T', 0x07);  // a character appears
    if (frame == 90)
      machine.Out(0x3C8, 0x07), machine.Out(0x3C9, 9),  // text colour 7
          machine.Out(0x3C9, 9), machine.Out(0x3C9, 9);
    if (frame == 120) vga.SetCursorShape(0x20, 0);  // cursor off
    if (frame == 150) Cell(1, 1, 'A', 0x07);        // nothing blinks any more
    const Clocks t = Vga::FrameStart(frame);
    RenderFrame(frame);
    vga.TextState(state, t);
    if (frame > 0) {
      const bool picture_changed = image.rgb != previous_image.rgb;
      const bool state_changed = state != previous_state;
      // Holds on every frame, written or not: a changed picture with an unchanged state would
      // leave a stale screen.
      EXPECT_TRUE(state_changed || !picture_changed) << "frame " << frame;
      // On these frames the state may change while the picture does not, as when the cursor is
      // switched off at frame 120 during its hidden phase. Only the one-way check above applies to
      // them.
      const bool written =
          frame == 40 || frame == 50 || frame == 90 || frame == 120 || frame == 150;
      if (!written) {
        // On its own the picture changes only at a phase turn, and the state with it.
        EXPECT_EQ(state_changed, picture_changed) << "frame " << frame;
        // next_phase was computed on the previous frame, so this checks the prediction before it
        // is replaced below.
        EXPECT_TRUE(!picture_changed || t == next_phase) << "frame " << frame;
        changes += picture_changed;
      }
    }
    next_phase = Vga::NextTextPhaseChange(t);
    EXPECT_GT(next_phase, t);
    previous_state = state;
    previous_image = image;
  }
  // The cursor turns at frames 16, 32, ..., 112; the blink at 64 and 96 with it, and 128.
  EXPECT_EQ(changes, 8);
}

}  // namespace
}  // namespace tidemark::platform
