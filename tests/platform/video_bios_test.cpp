/*
 * Calls the emulated video BIOS through interrupt 0x10, as a program would, and checks the effects
 * in text memory, in the returned registers and in the display object. The fixture wires the BIOS
 * to a real emulated display, and its helpers load the registers and raise the interrupt. No
 * picture is rendered, so the font needs no glyphs.
 */
#include "platform/services/video_bios.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/machine/machine.h"
#include "platform/devices/vga.h"
#include "tests/support/tiny_font.h"
#include "tests/support/fake_host.h"

namespace tidemark::platform {
namespace {

class VideoBiosTest : public ::testing::Test {
 protected:
  // Returns the registers as the handler left them, so results such as the mode in AL or the
  // cursor in DX are read from the returned copy.
  Regs Call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    Regs r;
    r.set_ax(ax);
    r.set_bx(bx);
    r.set_cx(cx);
    r.set_dx(dx);
    machine.Int(0x10, r);
    return r;
  }
  void WriteString(const std::string& text, std::uint8_t attribute, int row, int column) {
    constexpr FarPtr kString{0x0010, 0x1000};
    std::memcpy(machine.memory().Pointer(kString.Linear(), text.size()), text.data(), text.size());
    Regs r;
    // AL = 0 selects the form with a single attribute in BL that leaves the cursor alone; the text
    // at ES:BP holds characters only.
    r.set_ax(0x1300);
    r.set_bl(attribute);
    r.set_cx(static_cast<std::uint16_t>(text.size()));
    r.set_dh(static_cast<std::uint8_t>(row));
    r.set_dl(static_cast<std::uint8_t>(column));
    r.es = kString.segment;
    r.ebp = kString.offset;
    machine.Int(0x10, r);
  }
  std::uint16_t CellAt(int row, int column) {
    return machine.memory().Read16(Vga::kTextBase +
                                   static_cast<std::uint32_t>(row * 80 + column) * 2);
  }

  testing::FakeHost host;
  Machine machine{host, CpuModel::k386, 0};
  Vga vga{machine, testing::TinyFont({})};
  VideoBios bios{machine, vga};
};

TEST_F(VideoBiosTest, WriteStringWrapsAtTheRightEdgeAndLeavesTheCursor) {
  Call(0x0200, 0, 0, 0x0A05);  // cursor to row 10, column 5
  WriteString("HEL", 0x4F, 2, 78);
  EXPECT_EQ(CellAt(2, 77), 0x0720);
  // A cell word has the attribute on top: 0x4F48 is 'H' in 0x4F. The untouched neighbours on both
  // sides show that just three cells were written.
  EXPECT_EQ(CellAt(2, 78), 0x4F48);
  EXPECT_EQ(CellAt(2, 79), 0x4F45);
  EXPECT_EQ(CellAt(3, 0), 0x4F4C);
  EXPECT_EQ(CellAt(3, 1), 0x0720);
  const Regs r = Call(0x0300);
  EXPECT_EQ(r.dx(), 0x0A05);
}

TEST_F(VideoBiosTest, WriteStringStopsAtTheEndOfTheScreen) {
  const std::uint32_t past_end = Vga::kTextBase + 80 * 25 * 2;
  // A marker right behind the last cell, 4,000 bytes in. Only 'X' fits on the screen; 'Y' and 'Z'
  // must be dropped and not run over it.
  machine.memory().Write16(past_end, 0xBEEF);
  WriteString("XYZ", 0x0E, 24, 79);
  EXPECT_EQ(CellAt(24, 79), 0x0E58);
  EXPECT_EQ(machine.memory().Read16(past_end), 0xBEEF);
}

TEST_F(VideoBiosTest, SetModeClearsAndGetModeReportsModeAndColumns) {
  WriteString("Q", 0x1F, 0, 0);
  Call(0x0013);
  Regs r = Call(0x0F00);
  EXPECT_EQ(r.al(), 0x13);
  EXPECT_EQ(r.ah(), 40);
  EXPECT_EQ(r.bh(), 0);
  machine.memory().Write8(Vga::kGraphicsBase, 9);
  // 0x93 is mode 0x13 with bit 7 set, so the byte written just before has to survive.
  Call(0x0093);  // bit 7: keep the memory
  EXPECT_EQ(machine.memory().Read8(Vga::kGraphicsBase), 9);
  Call(0x0003);
  r = Call(0x0F00);
  EXPECT_EQ(r.al(), 0x03);
  EXPECT_EQ(r.ah(), 80);
  EXPECT_EQ(CellAt(0, 0), 0x0720);
  Call(0x0007);  // a mode that is not wired changes nothing
  EXPECT_EQ(Call(0x0F00).al(), 0x03);
}

TEST_F(VideoBiosTest, CursorShapeAndBlinkReachTheDisplay) {
  // CH holds the start line and CL the end line.
  Call(0x0100, 0, 0x0100);  // start 1, end 0: hidden
  EXPECT_EQ(vga.cursor_start(), 1);
  EXPECT_EQ(vga.cursor_end(), 0);
  Call(0x0100, 0, 0x090A);
  EXPECT_EQ(Call(0x0300).cx(), 0x090A);
  Call(0x1003, 0x0000);
  EXPECT_FALSE(vga.blink_enabled());
  Call(0x1003, 0x0001);
  EXPECT_TRUE(vga.blink_enabled());
}

}  // namespace
}  // namespace tidemark::platform
