/*
 * Drives VideoOutput on a test machine and judges it by what comes out: frame buffer bytes,
 * palette port writes, screen memory and the video mode. The fixture places the frame buffer
 * before any test uses it and logs the palette ports in two vectors. The text-mode test builds its
 * own machine instead, because it needs a VGA and a video BIOS to have a mode to switch.
 */
#include "video/frame_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/devices/vga.h"
#include "platform/services/video_bios.h"
#include "tests/support/tiny_font.h"
#include "tests/support/fake_host.h"

namespace tidemark::video {
namespace {

using platform::Machine;

class VideoOutputTest : public ::testing::Test {
 protected:
  VideoOutputTest() {
    video.PlaceFrameBuffer(0x2000);
    // On a VGA, port 3C8h takes the palette index and 3C9h the colour bytes. Separate logs let a
    // test check each, but not their order relative to one another.
    palette_ports.Add(0x3C8, 0x3C9, nullptr, [this](std::uint16_t port, std::uint8_t v) {
      (port == 0x3C8 ? index_writes : data_writes).push_back(v);
    });
  }
  testing::FakeHost host;
  Machine machine{host, platform::CpuModel::k386, 1 << 20};
  VideoOutput video{machine};
  platform::PortClaim palette_ports{machine.ports()};
  std::vector<std::uint8_t> index_writes;
  std::vector<std::uint8_t> data_writes;
};

TEST_F(VideoOutputTest, WindowCopyRestoresOnlyTheWindowOfPartThree) {
  const std::uint32_t background = platform::PhysicalMemory::kExtendedBase;
  std::uint8_t* bg = machine.memory().Pointer(background, kScreenBytes);
  for (std::uint32_t i = 0; i < kScreenBytes; ++i) bg[i] = 0xAA;
  video.SelectBackground(background);
  // Differs from the background's 0xAA, so every pixel shows whether it was copied.
  std::fill(video.FrameBuffer().begin(), video.FrameBuffer().end(), 0x11);
  // xMin is inside the window and yMax just outside it: (31, 0) and (319, 174) are copied, (30, 0)
  // and (31, 175) are not.
  video.window.xMin = 31;
  video.window.yMax = 175;
  video.CopyBackgroundWindow();
  const auto at = [&](int x, int y) { return video.FrameBuffer()[y * 320 + x]; };
  EXPECT_EQ(at(31, 0), 0xAA);
  EXPECT_EQ(at(319, 174), 0xAA);
  EXPECT_EQ(at(30, 0), 0x11);    // the left strip stays
  EXPECT_EQ(at(31, 175), 0x11);  // the bottom strip stays
  EXPECT_EQ(at(319, 199), 0x11);
  EXPECT_EQ(video.FrameBuffer()[64'000], 0x11);  // scratch bytes are never touched
}

TEST_F(VideoOutputTest, FadeUploadSendsEachPaletteIndexOnlyWhenItChanges) {
  const std::uint32_t fades = platform::PhysicalMemory::kExtendedBase;
  // Marks the first byte of each 768-byte palette with the palette's number, so the first data
  // byte sent tells which one was chosen.
  for (int p = 0; p < 32; ++p)
    machine.memory().Write8(fades + p * 768u, static_cast<std::uint8_t>(p));
  video.SetFadePalettes(fades);
  // The palette is level / 8: 129, 135 and 128 all give 16, so only the first sends, then 127
  // gives 15. The order matters, since each step is compared with the palette sent before it.
  const struct {
    std::uint16_t level;
    bool sends;
    std::uint8_t first_byte;
  } steps[] = {
      {129, true, 16}, {135, false, 0}, {128, false, 0}, {127, true, 15},
      {0, true, 0},    {255, true, 31}, {248, false, 0},
  };
  for (const auto& s : steps) {
    index_writes.clear();
    data_writes.clear();
    video.UploadFadePalette(s.level);
    if (s.sends) {
      // One index write is enough for 768 data bytes, as the VGA moves to the next colour after
      // every three. These are assertions because data_writes[0] is read below.
      ASSERT_EQ(index_writes, std::vector<std::uint8_t>{0}) << s.level;
      ASSERT_EQ(data_writes.size(), 768u) << s.level;
      EXPECT_EQ(data_writes[0], s.first_byte) << s.level;
    } else {
      EXPECT_TRUE(index_writes.empty() && data_writes.empty()) << s.level;
    }
  }
}

TEST_F(VideoOutputTest, PresentCopiesTheVisibleFrameToScreenMemory) {
  for (std::size_t i = 0; i < video.FrameBuffer().size(); ++i)
    video.FrameBuffer()[i] = static_cast<std::uint8_t>(i);
  int observed = 0;
  video.SetPresentObserver([&] { ++observed; });
  video.Present();
  const std::uint8_t* screen = machine.memory().Pointer(kScreenMemory, kScreenBytes);
  EXPECT_EQ(screen[0], 0);
  // 63,999 modulo 256 is 255, the last visible pixel.
  EXPECT_EQ(screen[63'999], static_cast<std::uint8_t>(63'999));
  EXPECT_EQ(machine.memory().Read8(kScreenMemory + 64'000), 0);  // nothing past the frame
  EXPECT_EQ(observed, 1);
  EXPECT_EQ(host.presents, 1);
}

// The exit path leaves graphics on every way out, also before mode 13h was ever set: the
// text screen (the setup screen, or a failure message's screen) must then stay as it is.
TEST(LeaveGraphics, SwitchesToTextModeOnlyFromMode13h) {
  testing::FakeHost host;
  Machine machine{host, platform::CpuModel::k386, 1 << 20};
  platform::Vga vga{machine, testing::TinyFont({})};
  platform::VideoBios bios{machine, vga};
  VideoOutput video{machine};
  // A text cell is a character byte followed by its attribute. Setting mode 03h normally clears
  // the screen, so these two bytes reveal a needless switch that vga.mode() could not, being 03h
  // before and after.
  machine.memory().Write8(platform::Vga::kTextBase, 'X');
  machine.memory().Write8(platform::Vga::kTextBase + 1, 0x4F);

  // False means that no switch was made.
  EXPECT_FALSE(video.LeaveGraphics());
  EXPECT_EQ(vga.mode(), 0x03);
  EXPECT_EQ(machine.memory().Read8(platform::Vga::kTextBase), 'X');
  EXPECT_EQ(machine.memory().Read8(platform::Vga::kTextBase + 1), 0x4F);

  // From mode 13h the same call must switch and return true.
  video.EnterGraphics();
  EXPECT_EQ(vga.mode(), 0x13);
  EXPECT_TRUE(video.LeaveGraphics());
  EXPECT_EQ(vga.mode(), 0x03);
}

}  // namespace
}  // namespace tidemark::video
