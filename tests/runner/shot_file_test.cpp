/*
 * Checks the raw form of a screen shot: the bytes of the visible screen, straight from video
 * memory, followed by the 768 colour components. A fake host, a machine and its VGA are set up for
 * each test, which sets a mode, writes known bytes and compares the result by position.
 */
#include "runner/shot_file.h"

#include <gtest/gtest.h>

#include "platform/machine/machine.h"
#include "tests/support/tiny_font.h"
#include "tests/support/fake_host.h"

namespace tidemark::runner {
namespace {

class RawShotTest : public ::testing::Test {
 protected:
  // Sets the mode, then a colour table that differs in every entry and component.
  void SetMode(std::uint8_t mode) {
    vga.SetMode(mode, false);
    machine.Out(0x3C8, 0);
    // Port 3C8 chose entry 0; 3C9 then takes red, green and blue in turn and moves on by itself.
    // The remainder keeps values within the DAC's six bits.
    for (int i = 0; i < 256 * 3; ++i) machine.Out(0x3C9, static_cast<std::uint8_t>(i * 7 % 64));
  }
  std::uint8_t DacComponent(int i) const { return static_cast<std::uint8_t>(i * 7 % 64); }

  // The order matters: members are constructed as declared, and each of the lower two is built
  // from the one above it.
  testing::FakeHost host;
  platform::Machine machine{host, platform::CpuModel::k386, 0};
  platform::Vga vga{machine, testing::TinyFont({})};
};

TEST_F(RawShotTest, GraphicsModeGivesTheFrameRowMajorThenTheColourTable) {
  SetMode(0x13);
  for (std::uint32_t i = 0; i < 64'000; ++i) {
    machine.memory().Write8(platform::Vga::kGraphicsBase + i,
                            static_cast<std::uint8_t>(i / 320 + i));
  }
  machine.memory().Write8(platform::Vga::kGraphicsBase + 64'000, 0xEE);  // past the frame
  const auto raw = RawShot(vga, machine.memory());
  ASSERT_EQ(raw.size(), 64'000u + 768u);
  EXPECT_EQ(raw[0], 0);
  EXPECT_EQ(raw[319], 319 % 256);
  EXPECT_EQ(raw[320], 1 + 320 % 256);            // row 1, column 0
  EXPECT_EQ(raw[63'999], (199 + 63'999) % 256);  // row 199, column 319
  // Component 0 is 0, so the 0xEE written behind the frame would show up here if it were copied.
  for (int i = 0; i < 768; ++i) ASSERT_EQ(raw[64'000 + i], DacComponent(i)) << i;
}

TEST_F(RawShotTest, TextModeGivesCharactersAndAttributesThenTheColourTable) {
  SetMode(0x03);
  machine.memory().Write8(platform::Vga::kTextBase, 'A');
  machine.memory().Write8(platform::Vga::kTextBase + 1, 0x1E);
  // (24 * 80 + 79) * 2 + 1 = 3,999, the last attribute byte.
  machine.memory().Write8(platform::Vga::kTextBase + 3'999, 0x4F);  // row 24, column 79
  const auto raw = RawShot(vga, machine.memory());
  ASSERT_EQ(raw.size(), 4'000u + 768u);
  EXPECT_EQ(raw[0], 'A');
  EXPECT_EQ(raw[1], 0x1E);
  EXPECT_EQ(raw[3'999], 0x4F);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(raw[4'000 + i], DacComponent(i)) << i;
}

TEST(RawShotName, EndsInRawInAnyCase) {
  for (const char* name : {"a.raw", "A.RAW", "dir/x.Raw", ".raw"}) EXPECT_TRUE(IsRawShotName(name));
  for (const char* name : {"a.png", "raw", "a.raw.png", "a_raw", ""}) {
    EXPECT_FALSE(IsRawShotName(name)) << name;
  }
}

}  // namespace
}  // namespace tidemark::runner
