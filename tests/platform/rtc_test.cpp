/*
 * Runs the clock chip's periodic interrupt against a hand-moved machine clock and counts how often
 * a real handler on IRQ 8 is served. Register access goes through ports 0x70 and 0x71, and
 * interrupts pass the slave interrupt controller, so a test must both enable the source in
 * register B and open the slave's mask. Reading register C in the handler is what lets the next
 * interrupt through.
 */
#include "platform/devices/rtc.h"

#include <gtest/gtest.h>

#include "tests/support/fake_host.h"

namespace tidemark::platform {
namespace {

class RtcTest : public ::testing::Test {
 protected:
  RtcTest() {
    handler = machine.routines().Add("test irq 8", [this](Regs&) {
      ++served;
      if (acknowledge) {
        machine.Out(0x70, 0x0C);
        machine.In(0x71);
      }
      // IRQ 8 arrives through the slave controller, so both controllers need an end of interrupt.
      machine.Out(0xA0, 0x20);
      machine.Out(0x20, 0x20);
    });
    machine.SetVector(0x70, handler);
  }
  void Write(std::uint8_t index, std::uint8_t v) {
    machine.Out(0x70, index);
    machine.Out(0x71, v);
  }
  std::uint8_t Read(std::uint8_t index) {
    machine.Out(0x70, index);
    return machine.In(0x71);
  }
  void EnablePeriodic() {
    // Bit 0x40 enables the periodic interrupt; reading first keeps the other bits of B.
    Write(0x0B, static_cast<std::uint8_t>(Read(0x0B) | 0x40));
    machine.Out(0xA1, static_cast<std::uint8_t>(machine.In(0xA1) & ~1));
  }

  testing::FakeHost host;
  // Members are built in this order: the machine needs the host, and the clock needs the machine.
  Machine machine{host, CpuModel::k386, 0};
  Rtc rtc{machine};
  FarPtr handler;
  int served = 0;
  bool acknowledge = true;
};

TEST_F(RtcTest, RateSixGivesExactly1024InterruptsPerSecondOfMachineTime) {
  EXPECT_EQ(Read(0x0A) & 0x0F, 6);
  EnablePeriodic();
  machine.RunSoundUntil(kPitHz - 1);
  EXPECT_EQ(served, 1023);
  machine.RunSoundUntil(kPitHz);  // the 1,024th falls on the second exactly
  EXPECT_EQ(served, 1024);
  machine.RunSoundUntil(10 * kPitHz);
  EXPECT_EQ(served, 10 * 1024);
  // The first period is floor(1,193,182 / 1,024) clocks; the fraction is carried, not lost.
  EXPECT_EQ(rtc.NextEventAt(), 10 * kPitHz + 1165);
}

TEST_F(RtcTest, LineStaysActiveUntilRegisterCIsRead) {
  acknowledge = false;
  EnablePeriodic();
  // About 102 periods pass, but the line never drops, so no new edge reaches the controller after
  // the first.
  machine.RunSoundUntil(kPitHz / 10);
  EXPECT_EQ(served, 1);
  EXPECT_EQ(Read(0x0C) & 0xC0, 0xC0);  // interrupt and periodic flags; reading clears them
  EXPECT_EQ(Read(0x0C), 0);
  machine.RunSoundUntil(kPitHz / 5);
  EXPECT_EQ(served, 2);
}

TEST_F(RtcTest, PeriodicFlagRisesWithoutInterruptWhenDisabledOrMasked) {
  machine.RunSoundUntil(kPitHz / 100);
  EXPECT_EQ(served, 0);
  EXPECT_EQ(Read(0x0C), 0x40);
  Write(0x0B, 0x42);  // enabled, but IRQ 8 still masked at the slave controller
  machine.RunSoundUntil(kPitHz / 50);
  EXPECT_EQ(served, 0);
  machine.Out(0xA1, 0xFE);
  machine.RunSoundUntil(kPitHz / 25);
  EXPECT_GT(served, 0);
}

TEST_F(RtcTest, RateSelectSetsThePeriodAndZeroStopsIt) {
  EnablePeriodic();
  // The first period would end at 1,165, so no interrupt is served before the rate changes.
  host.now = 1000;
  Write(0x0A, 0x23);  // 8,192 Hz, restarted from now
  machine.RunSoundUntil(1000 + kPitHz / 8);
  EXPECT_EQ(served, 1024);
  Write(0x0A, 0x20);
  EXPECT_EQ(rtc.NextEventAt(), kNever);
  Write(0x0A, 0x66);  // divider held in reset: no periodic events either
  EXPECT_EQ(rtc.NextEventAt(), kNever);
}

TEST_F(RtcTest, RegisterBKeepsItsBitsAndCmosBytesAreStorage) {
  Write(0x0B, 0x72);
  EXPECT_EQ(Read(0x0B), 0x72);
  Write(0x20, 0x5A);
  EXPECT_EQ(Read(0x20), 0x5A);
  // The top bit of register D reports valid CMOS contents.
  EXPECT_EQ(Read(0x0D), 0x80);
}

}  // namespace
}  // namespace tidemark::platform
