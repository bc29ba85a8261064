#include "music/sb/sb_card.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/devices/dma8237.h"
#include "platform/devices/pit.h"
#include "platform/devices/sb_dsp.h"
#include "platform/services/bios_timer.h"
#include "tests/support/fake_host.h"

namespace tidemark::music {
namespace {

using platform::kPitHz;

// The program's card layer on an emulated PC with (or without) a card of one model.
struct CardRig {
  explicit CardRig(std::optional<std::string_view> model, CardSettings s = {},
                   std::uint16_t card_port = 0x220) {
    host.status_poll_step = 16;  // the millisecond waits poll the interval timer
    if (model) {
      dsp = std::make_unique<platform::SbDsp>(
          machine, dma,
          platform::SbSettings{*platform::SbModelNamed(*model), card_port, s.irqLine & 0x0F,
                               s.dmaChannel & 3});
    }
    card.settings = s;
  }
  void RunFor(platform::Clocks t) {
    host.now += t;
    machine.RunSoundUntil(host.now);
  }
  std::uint8_t Isr(std::uint16_t port) {
    machine.Out(port, 0x0B);  // OCW3: read the in-service register
    return machine.In(port);
  }

  testing::FakeHost host;
  platform::Machine machine{host, platform::CpuModel::k386, 0};
  platform::Pit pit{machine};
  platform::BiosTimer biosTimer{machine};
  platform::Dma8237 dma{machine};
  std::unique_ptr<platform::SbDsp> dsp;
  SbCard card{machine};
};

TEST(SbCard, TimeConstantUsesHalfTheQuotientInStereo) {
  EXPECT_EQ(TimeConstant(22'000, false), 256 - 45);
  EXPECT_EQ(TimeConstant(22'000, true), 256 - 22);
  EXPECT_EQ(TimeConstant(6'000, false), 256 - 166);
  EXPECT_EQ(TimeConstant(11'025, true), 256 - 45);
}

TEST(SbCard, ResetFindsEachModelAndFailsWithoutACardAtThePort) {
  for (const char* model : {"sb", "sbpro", "sb16", "awe32"}) {
    auto r = std::make_unique<CardRig>(model);
    EXPECT_TRUE(r->card.ResetCard()) << model;
    EXPECT_EQ(r->card.dspMajor(), platform::SbModelNamed(model)->major) << model;
  }
  auto none = std::make_unique<CardRig>(std::nullopt);
  EXPECT_FALSE(none->card.ResetCard());
  auto elsewhere = std::make_unique<CardRig>("sbpro", CardSettings{}, 0x240);
  EXPECT_FALSE(elsewhere->card.ResetCard());
}

TEST(SbCard, WaitMsTakesAboutThatLongOnTheTimer) {
  auto r = std::make_unique<CardRig>("sb");
  r->machine.Out(0x43, 0x34);  // mode 2, so the count falls by one a clock
  r->machine.Out(0x40, 0x00);
  r->machine.Out(0x40, 0x00);
  const platform::Clocks before = r->host.now;
  r->card.WaitMs(10);
  // Each poll reads both bytes and moves the clock once; a millisecond ends on the first
  // poll past 1,193 clocks.
  EXPECT_NEAR(static_cast<double>(r->host.now - before), 10 * 1193.0, 10 * 2 * 16.0);
}

TEST(SbCard, RateProgrammingPerDspVersion) {
  const struct {
    const char* model;
    bool stereo;
    int byteRate;
  } cases[] = {
      {"sb", false, 22'222},     // time constant 211
      {"sbpro", true, 45'455},   // 234: 22,727 frames a second, two bytes each
      {"sb16", false, 22'000},   // command 41, the configured rate exactly
      {"awe32", true, 44'000},
  };
  for (const auto& c : cases) {
    auto r = std::make_unique<CardRig>(c.model, CardSettings{.rate = 22'000, .stereo = c.stereo});
    ASSERT_TRUE(r->card.ResetCard());
    r->card.ProgramRate();
    r->card.ProgramDma(0x30000, 4'000);
    r->card.StartCardOutput();
    EXPECT_EQ(r->dsp->byteRate(), c.byteRate) << c.model;
    EXPECT_EQ(r->dsp->stereoOutput(), c.stereo) << c.model;
    EXPECT_TRUE(r->dsp->transferring()) << c.model;
  }
}

TEST(SbCard, StereoHaltMutesTheMixerChipAndResetRestoresIt) {
  auto r = std::make_unique<CardRig>("sbpro", CardSettings{.stereo = true});
  ASSERT_TRUE(r->card.ResetCard());  // sets the stereo flag
  r->card.HaltCard();
  EXPECT_EQ(r->dsp->mixerRegister(0x22), 0);
  EXPECT_EQ(r->dsp->mixerRegister(0x04), 0);
  ASSERT_TRUE(r->card.ResetCard());
  EXPECT_EQ(r->dsp->mixerRegister(0x22), 0xFF);
  EXPECT_EQ(r->dsp->mixerRegister(0x04), 0xFF);
  EXPECT_EQ(r->dsp->mixerRegister(0x0E), 0x02);
}

TEST(SbCard, PlayOffsetFollowsThePlayedBytes) {
  auto r = std::make_unique<CardRig>("sb", CardSettings{.rate = 22'000});
  ASSERT_TRUE(r->card.ResetCard());
  r->card.ProgramRate();
  r->card.ProgramDma(0x31000, 7'040);
  r->RunFor(0);  // the sound side catches up with the card's start-up waits
  r->card.StartCardOutput();
  r->RunFor(kPitHz / 20);  // 50 ms: 1,111 bytes at 22,222 a second
  const int offset = r->card.ReadPlayOffset();
  EXPECT_EQ(offset % 2, 0);
  EXPECT_GE(offset, 1'111 - 1);
  EXPECT_LE(offset, 1'111 + platform::SbDsp::kGroupBytes);
  r->RunFor(kPitHz / 4);  // past the ring's end: the controller wraps by itself
  EXPECT_LT(r->card.ReadPlayOffset(), 7'040);
}

TEST(SbCard, InterruptHookAndAcknowledgeOnBothSidesOfIrq8) {
  for (std::uint8_t irq : {std::uint8_t{5}, std::uint8_t{10}}) {
    auto r = std::make_unique<CardRig>("sb", CardSettings{.irqLine = irq});
    ASSERT_TRUE(r->card.ResetCard());
    const std::uint16_t mask_port = irq < 8 ? 0x21 : 0xA1;
    const std::uint8_t vector = irq < 8 ? 8 + irq : 0x70 + irq - 8;
    const platform::FarPtr before = r->machine.GetVector(vector);
    r->card.ToggleHook();
    EXPECT_EQ(r->machine.In(mask_port) & (1 << (irq & 7)), 0) << int{irq};
    EXPECT_EQ(r->machine.GetVector(vector).Packed(), r->card.handler().Packed());
    r->card.ProgramRate();
    r->card.ProgramDma(0x30000, 4'000);
    r->card.StartCardOutput();
    // 65,521 bytes end the single-cycle block; the handler restarts the output in mono.
    r->RunFor(kPitHz * 3);
    EXPECT_EQ(r->dsp->interruptsRaised(), 1u) << int{irq};
    EXPECT_TRUE(r->dsp->transferring()) << int{irq};
    EXPECT_EQ(r->Isr(0x20), 0) << int{irq};
    EXPECT_EQ(r->Isr(0xA0), 0) << int{irq};
    r->card.ToggleHook();
    EXPECT_NE(r->machine.In(mask_port) & (1 << (irq & 7)), 0) << int{irq};
    EXPECT_EQ(r->machine.GetVector(vector).Packed(), before.Packed());
  }
}

}  // namespace
}  // namespace tidemark::music
