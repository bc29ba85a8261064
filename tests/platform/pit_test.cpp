#include "platform/devices/pit.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/machine.h"
#include "platform/services/bios_timer.h"
#include "tests/support/fake_host.h"

namespace tidemark::platform {
namespace {

class PitTest : public ::testing::Test {
 protected:
  void Program(std::uint8_t control, std::uint16_t count) {
    machine.Out(0x43, control);
    machine.Out(0x40, static_cast<std::uint8_t>(count));
    machine.Out(0x40, static_cast<std::uint8_t>(count >> 8));
  }
  std::uint16_t ReadCount() {
    const std::uint8_t lo = machine.In(0x40);
    const std::uint8_t hi = machine.In(0x40);
    return static_cast<std::uint16_t>(hi << 8 | lo);
  }
  std::uint16_t LatchAndRead() {
    machine.Out(0x43, 0x00);
    return ReadCount();
  }

  testing::FakeHost host;
  Machine machine{host, CpuModel::k386, 0};
  Pit pit{machine};
  BiosTimer bios{machine};
};

struct CountCase {
  std::uint8_t control;
  std::uint16_t count;
  Clocks elapsed;
  std::uint16_t expected;
};

// The parameter base comes first: the machine makes the fixture too large for the
// sanitizer's check of a base far from the start of the object.
class PitCountTest : public ::testing::WithParamInterface<CountCase>, public PitTest {};

TEST_P(PitCountTest, LatchedCountFollowsMachineTime) {
  const CountCase& c = GetParam();
  host.now = 5000;
  Program(c.control, c.count);
  host.now += c.elapsed;
  EXPECT_EQ(LatchAndRead(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PitCountTest,
    ::testing::Values(
        // Mode 3 with count 0 (65,536): falls by two, reloads every 32,768 clocks.
        CountCase{0x36, 0, 0, 0}, CountCase{0x36, 0, 1, 65534}, CountCase{0x36, 0, 17024, 31488},
        CountCase{0x36, 0, 32767, 2}, CountCase{0x36, 0, 32768, 0},
        CountCase{0x36, 0, 32769, 65534}, CountCase{0x36, 0, 65537, 65534},
        // Mode 3 with an even count.
        CountCase{0x36, 1000, 499, 2}, CountCase{0x36, 1000, 500, 1000},
        // Mode 3 with an odd count loads count - 1, high half one clock longer.
        CountCase{0x36, 1001, 0, 1000}, CountCase{0x36, 1001, 501, 1000},
        CountCase{0x36, 1001, 1001, 1000},
        // Mode 2 falls by one and reloads once per period.
        CountCase{0x34, 1000, 1, 999}, CountCase{0x34, 1000, 999, 1},
        CountCase{0x34, 1000, 1000, 1000}, CountCase{0x34, 0, 1, 65535}));

TEST_F(PitTest, LatchHoldsItsValueUntilReadAndASecondLatchIsIgnored) {
  Program(0x36, 0);
  host.now = 100;
  machine.Out(0x43, 0x00);
  host.now = 300;
  machine.Out(0x43, 0x00);  // ignored: the first latch has not been read
  host.now = 900;
  EXPECT_EQ(ReadCount(), 65536 - 200);
  EXPECT_EQ(LatchAndRead(), 65536 - 1800);
}

TEST_F(PitTest, LiveReadTakesBothBytesFromOneMomentAndLetsTheClockMove) {
  host.status_poll_step = 300;  // would carry the low byte past a borrow between the reads
  Program(0x34, 1000);
  host.now = 745;  // count 255
  EXPECT_EQ(ReadCount(), 1000 - 1045 % 1000);
  EXPECT_EQ(host.now, 1045);  // one poll step per live read
}

TEST_F(PitTest, ControlWordStopsTheCounterUntilTheCountIsComplete) {
  EXPECT_EQ(pit.NextEventAt(), 65536);  // power-on: mode 3, 65,536
  host.now = 1000;
  machine.Out(0x43, 0x34);
  EXPECT_EQ(pit.NextEventAt(), kNever);
  machine.Out(0x40, 0x10);
  host.now = 200000;
  EXPECT_EQ(pit.NextEventAt(), kNever);
  machine.Out(0x40, 0x00);  // count 16 starts now
  EXPECT_EQ(pit.period(), 16u);
  EXPECT_EQ(pit.mode(), 2);
  EXPECT_EQ(pit.NextEventAt(), 200016);
}

TEST_F(PitTest, EveryElapsedPeriodIsDeliveredInOrder) {
  std::vector<Clocks> next_seen;
  machine.SetVector(0x08, machine.routines().Add("test timer", [&](Regs&) {
    next_seen.push_back(pit.NextEventAt());
    machine.ports().Out(0x20, 0x20);
  }));
  Program(0x36, 1000);
  host.now = 3500;
  machine.Service();
  EXPECT_EQ(next_seen, (std::vector<Clocks>{2000, 3000, 4000}));
}

TEST_F(PitTest, BiosHandlerCountsTimeOfDayAndEndsTheInterrupt) {
  host.now = 3 * 65536;
  machine.Service();
  EXPECT_EQ(bios.ticks(), 3u);  // without its EOI the second tick would stay pending
}

}  // namespace
}  // namespace tidemark::platform
