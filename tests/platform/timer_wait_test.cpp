// A busy-wait on the interval timer's count, as the machine makes it (reads between which
// nothing can happen only counted) against the same wait read by read: the same moment at
// the end, and every timer interrupt at the same moment of machine time.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/devices/pit.h"
#include "platform/machine/machine.h"
#include "tests/support/fake_host.h"

namespace tidemark::platform {
namespace {

class CountingHost final : public testing::FakeHost {
 public:
  void OnStatusPolls(std::int64_t polls) override {
    ++runs;
    FakeHost::OnStatusPolls(polls);
  }
  int runs = 0;  // runs of reads the machine counted rather than made
};

struct WaitCase {
  const char* name;
  std::uint8_t control;  // 0x34 mode 2, 0x36 mode 3; 0 leaves the power-on state
  std::uint32_t count;   // 0 in the register is 65,536
  Clocks step;           // the virtual clock's move per read
  Clocks start;          // when the wait begins, after the count was written at 1,000
  int waits;
  std::uint16_t fall;
  int max_reads;
  bool interrupts = true;
  bool stopped = false;  // a control word without its count: the counter stands still
  bool latched = false;  // a latch pending when the wait begins
};

struct Outcome {
  Clocks end = 0;
  std::vector<Clocks> ticks;  // when each timer interrupt ran
  int runs = 0;
};

Outcome RunWait(const WaitCase& c, bool read_by_read) {
  CountingHost host;
  host.status_poll_step = c.step;
  Machine machine{host, CpuModel::k386, 0};
  Pit pit{machine};
  Outcome out;
  machine.SetVector(0x08, machine.routines().Add("test timer", [&](Regs&) {
    out.ticks.push_back(host.now);
    machine.Out(0x20, 0x20);
  }));
  host.now = 1000;
  if (c.control != 0) {
    machine.Out(0x43, c.control);
    if (!c.stopped) {
      machine.Out(0x40, static_cast<std::uint8_t>(c.count));
      machine.Out(0x40, static_cast<std::uint8_t>(c.count >> 8));
    }
  }
  host.now = c.start;
  if (c.latched) machine.Out(0x43, 0x00);
  if (!c.interrupts) machine.Cli();
  if (read_by_read) {
    machine.MachineInterface::WaitOnTimer(c.waits, c.fall, c.max_reads);
  } else {
    machine.WaitOnTimer(c.waits, c.fall, c.max_reads);
  }
  out.end = host.now;
  out.runs = host.runs;
  return out;
}

void ExpectSameWait(const WaitCase& c) {
  SCOPED_TRACE(c.name);
  const Outcome slow = RunWait(c, true);
  const Outcome fast = RunWait(c, false);
  EXPECT_EQ(fast.end, slow.end);
  EXPECT_EQ(fast.ticks, slow.ticks);
  EXPECT_EQ(slow.runs, 0);
}

// One millisecond is 1,193 clocks, as the SB card's waits count it.
const WaitCase kCases[] = {
    {"power-on mode 3, 65,536", 0, 0, 16, 5000, 120, 1193, 500'000},
    {"mode 3 even", 0x36, 20000, 16, 1000, 40, 1193, 500'000},
    {"mode 3 odd", 0x36, 20001, 16, 1777, 40, 1193, 500'000},
    {"mode 2", 0x34, 23863, 16, 3000, 60, 1193, 500'000},
    {"mode 2, 65,536", 0x34, 0, 16, 70000, 60, 1193, 500'000},
    {"period shorter than the fall: each reload ends a wait", 0x34, 1000, 16, 1234, 30, 1193,
     500'000},
    {"mode 3 period shorter than the fall", 0x36, 999, 16, 1500, 30, 1193, 500'000},
    {"tiny period", 0x34, 3, 16, 1001, 4, 1193, 20'000},
    {"period of one", 0x36, 1, 16, 1001, 4, 1193, 20'000},
    {"odd step", 0x36, 30000, 7, 4321, 20, 1193, 500'000},
    {"step past the period", 0x34, 200, 300, 2000, 20, 150, 100'000},
    {"step of a whole period", 0x34, 1024, 1024, 2000, 5, 100, 2'000},
    {"interrupts off: due ticks wait", 0x36, 5000, 16, 1000, 30, 1193, 500'000, false},
    {"stopped counter: reads run out", 0x36, 5000, 16, 1000, 3, 1193, 10'000, true, true},
    {"latch pending", 0x36, 40000, 16, 9000, 10, 1193, 500'000, true, false, true},
    {"small fall", 0x34, 50000, 16, 1000, 200, 20, 500'000},
    {"zero fall", 0x34, 50000, 16, 1000, 5, 0, 500'000},
    {"read cap shorter than a wait", 0x36, 0, 16, 1000, 6, 1193, 30},
};

TEST(TimerWaitTest, CountedReadsEndAndInterruptAsReadByRead) {
  for (const WaitCase& c : kCases) ExpectSameWait(c);
}

TEST(TimerWaitTest, QuietStretchesAreCountedNotRead) {
  // Without this the comparison above would hold for a machine that reads every time.
  const Outcome fast = RunWait(kCases[0], false);
  EXPECT_GT(fast.runs, 100);
  EXPECT_FALSE(fast.ticks.empty());
}

TEST(TimerWaitTest, RandomTimersAndSteps) {
  std::mt19937 random(22);
  for (int i = 0; i < 120; ++i) {
    WaitCase c{"random", 0x34, 0, 16, 1000, 8, 1193, 200'000};
    c.control = random() % 2 == 0 ? 0x34 : 0x36;
    c.count = random() % 4 == 0 ? 1 + random() % 40 : random() % 65536;
    c.step = 1 + random() % 400;
    c.start = 1000 + random() % 200'000;
    c.waits = 1 + random() % 12;
    c.fall = static_cast<std::uint16_t>(random() % 4 == 0 ? random() % 65536 : random() % 3000);
    c.max_reads = 1 + random() % 5000;
    c.interrupts = random() % 5 != 0;
    c.latched = random() % 7 == 0;
    SCOPED_TRACE(::testing::Message() << "case " << i << ": control " << int{c.control} << " count "
                                    << c.count << " step " << c.step << " start " << c.start
                                    << " fall " << c.fall << " reads " << c.max_reads);
    ExpectSameWait(c);
  }
}

// The timer's own answer against its count read at each moment in turn, over counts,
// steps, starts and falls around every boundary a stretch of reads has.
TEST(TimerWaitTest, FirstFallenReadMatchesTheCountReadByRead) {
  testing::FakeHost host;
  Machine machine{host, CpuModel::k386, 0};
  Pit pit{machine};
  std::mt19937 random(7);
  const std::uint32_t counts[] = {1, 2, 3, 4, 5, 7, 8, 100, 101, 1192, 1193, 1194, 32767, 65535, 0};
  const Clocks steps[] = {1, 2, 3, 16, 17, 300, 65536};
  for (const std::uint8_t control : {0x34, 0x36}) {
    for (const std::uint32_t count : counts) {
      host.now = 1000;
      machine.Out(0x43, control);
      machine.Out(0x40, static_cast<std::uint8_t>(count));
      machine.Out(0x40, static_cast<std::uint8_t>(count >> 8));
      for (const Clocks step : steps) {
        for (int i = 0; i < 400; ++i) {
          const Clocks now = 1000 + random() % 140'000;
          const auto start = static_cast<std::uint16_t>(
              random() % 2 == 0 ? pit.CountAt(now) + random() % 5 - 2 : random());
          const auto fall = static_cast<std::uint16_t>(
              random() % 3 == 0 ? random() : random() % 2400);
          const std::int64_t reads = 1 + random() % 3000;
          std::int64_t expected = 0;
          for (std::int64_t r = 1; r <= reads && expected == 0; ++r) {
            const std::uint16_t c = pit.CountAt(now + r * step);
            if (static_cast<std::uint16_t>(start - c) >= fall) expected = r;
          }
          ASSERT_EQ(pit.FirstReadFallen(now, step, start, fall, reads), expected)
              << "control " << int{control} << " count " << count << " step " << step << " now "
              << now << " start " << start << " fall " << fall << " reads " << reads;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tidemark::platform
