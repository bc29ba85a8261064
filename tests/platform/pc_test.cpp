// The assembled PC keeps its cards off its own devices' ports and interrupt lines.
#include "platform/pc.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/fake_host.h"
#include "tests/support/tiny_font.h"

namespace tidemark::platform {
namespace {

PcConfig ScratchConfig() {
  PcConfig config;
  config.dos.directory = std::filesystem::path(TIDEMARK_BINARY_DIR) / "pc-test";
  std::filesystem::create_directories(config.dos.directory);
  return config;
}

bool InSystemPorts(std::uint16_t port) {
  for (const SystemResource& r : SystemPorts()) {
    if (port >= r.first && port <= r.last) return true;
  }
  return false;
}

// The table is what the PC's devices really claim: every claimed port lies in it, and
// each entry holds a claimed port, so the two cannot drift apart.
TEST(Pc, SystemPortTableCoversExactlyTheDevicesOfAFreshPc) {
  testing::FakeHost host;
  Pc pc(host, testing::TinyFont({}), ScratchConfig());
  for (std::uint32_t port = 0; port < 0x10000; ++port) {
    if (pc.machine.ports().claimed(static_cast<std::uint16_t>(port))) {
      EXPECT_TRUE(InSystemPorts(static_cast<std::uint16_t>(port))) << std::hex << port;
    }
  }
  for (const SystemResource& r : SystemPorts()) {
    bool any = false;
    for (std::uint32_t port = r.first; port <= r.last; ++port) {
      any |= pc.machine.ports().claimed(static_cast<std::uint16_t>(port));
    }
    EXPECT_TRUE(any) << r.owner;
  }
}

TEST(Pc, CardSettingsOnThePcsOwnLinesOrPortsAreRefusedWithTheReason) {
  const struct {
    bool gus;
    std::uint16_t port;
    int irq;
    const char* problem;  // empty: the card may sit there
  } cases[] = {
      {false, 0x220, 0, "IRQ 0 is the interval timer's line"},
      {false, 0x000, 0, "IRQ 0 is the interval timer's line"},
      {false, 0x220, 1, "IRQ 1 is the keyboard controller's line"},
      {false, 0x220, 8, "IRQ 8 is the real-time clock's line"},
      {false, 0x3D0, 7, "ports 3C0-3DF are the VGA's"},
      {false, 0x3B8, 7, "ports 3C0-3DF are the VGA's"},  // 3B8-3C7 reaches into them
      {false, 0x3B0, 7, ""},
      {false, 0x3E0, 7, ""},
      {false, 0x000, 7, "ports 0-F are the DMA controller's"},
      {false, 0x098, 5, "ports A0-A1 are the second interrupt controller's"},
      {false, 0xFFF0, 5, ""},
      {false, 0x220, 2, ""},  // an AT passes a card's IRQ 2 on through line 9
      {false, 0x220, 3, ""},
      {false, 0x220, 15, ""},
      {true, 0x040, 0, "ports 40-43 are the interval timer's"},
      {true, 0x020, 0, "ports 20-21 are the interrupt controller's"},
      {true, 0x060, 0, "ports 60-64 are the keyboard controller's"},
      {true, 0x2C0, 0, "ports 3C0-3DF are the VGA's"},  // its second range, P+100
      {true, 0xFB00, 0, "port FB00 runs past FFFF"},
      {true, 0x240, 0, ""},
      {true, 0x200, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.gus ? "gus" : "sb") + " " + std::to_string(c.port) + "," +
                 std::to_string(c.irq));
    if (c.gus) {
      EXPECT_EQ(GusSettingProblem(c.port), c.problem);
    } else {
      EXPECT_EQ(SbSettingProblem({.model = *SbModelNamed("sb16"), .port = c.port, .irq = c.irq}),
                c.problem);
    }
  }
  // The setup screen's ports, 200 to 290, are all free for either kind.
  for (std::uint16_t port = 0x200; port <= 0x290; port += 0x10) {
    EXPECT_EQ(GusSettingProblem(port), "") << port;
    EXPECT_EQ(SbSettingProblem({.model = *SbModelNamed("sb"), .port = port, .irq = 7}), "") << port;
  }
}

TEST(Pc, ACardOnTheTimersLineIsNotInstalledAndTheTimerKeepsItsLine) {
  testing::FakeHost host;
  Pc pc(host, testing::TinyFont({}), ScratchConfig());
  EXPECT_EQ(pc.InstallSb({.model = *SbModelNamed("sbpro"), .port = 0x220, .irq = 0, .dma = 1}),
            "IRQ 0 is the interval timer's line");
  EXPECT_EQ(pc.sb, nullptr);
  EXPECT_EQ(pc.machine.ports().In(0x22E), 0xFF) << "nothing answers at the card's port";
  EXPECT_EQ(pc.InstallGus(0x60), "ports 60-64 are the keyboard controller's");
  EXPECT_EQ(pc.gus, nullptr);
  EXPECT_EQ(pc.InstallSb({.model = *SbModelNamed("sbpro"), .port = 0x220, .irq = 5, .dma = 1}), "");
  EXPECT_NE(pc.sb, nullptr);
  EXPECT_EQ(pc.InstallGus(0x240), "");
  EXPECT_NE(pc.gus, nullptr);
}

}  // namespace
}  // namespace tidemark::platform
