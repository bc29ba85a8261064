#include "app/timeline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/devices/pit.h"
#include "platform/devices/vga.h"
#include "platform/services/bios_timer.h"
#include "tests/support/tiny_font.h"
#include "tests/support/fake_host.h"

namespace tidemark::app {
namespace {

using platform::Clocks;
using platform::FarPtr;
using platform::Regs;

// The machine pieces the timeline clock touches: the interval timer, the display's
// retrace, DOS 25h/35h and the colour table's ports (counted here).
class TimelineTest : public ::testing::Test {
 protected:
  TimelineTest() {
    host.status_poll_step = 2;
    // Stands in for DOS with just two functions: 25h sets a vector from DS:DX and 35h returns one
    // in ES:BX.
    const FarPtr dos = machine.routines().Add("test DOS", [this](Regs& r) {
      if (r.ah() == 0x25) machine.SetVector(r.al(), FarPtr{r.dx(), r.ds});
      if (r.ah() == 0x35) {
        const FarPtr v = machine.GetVector(r.al());
        r.es = v.segment;
        r.set_bx(v.offset);
      }
    });
    machine.SetVector(0x21, dos);
    // Counts writes to the palette index port, so an unchanged count means that no upload was
    // started.
    palette_port.Add(0x3C8, 0x3C8, nullptr,
                     [this](std::uint16_t, std::uint8_t) { ++palette_uploads; });
    video.SetFadePalettes(platform::PhysicalMemory::kExtendedBase);
  }

  // Moves machine time on by `ticks` timer periods, delivering each interrupt.
  void RunTicks(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      // One whole period per Service call makes each pass deliver one timer interrupt; a larger
      // jump would not test the ticks one by one.
      host.now += clock.period();
      machine.Service();
    }
  }

  void Hook() {
    // Calibration sets the period that RunTicks steps by, so it must come before any ticks are
    // run.
    clock.CalibrateAndHook();
    clock.ResetForPart1();
  }

  testing::FakeHost host;
  platform::Machine machine{host, platform::CpuModel::k386, 1 << 20};
  platform::Pit pit{machine};
  platform::BiosTimer biosTimer{machine};
  platform::Vga vga{machine, testing::TinyFont({})};
  video::VideoOutput video{machine};
  PulseRates pulses{};
  EventLog log;
  TimelineClock clock{machine, video, pulses, log};
  platform::PortClaim palette_port{machine.ports()};  // over the VGA's
  int palette_uploads = 0;
};

TEST_F(TimelineTest, CalibrationMeasuresOneDisplayFrameInInputClocksPlusFive) {
  const FarPtr bios_timer = machine.GetVector(0x08);
  clock.CalibrateAndHook();
  const double frame = double(platform::Vga::kFrameNumerator) / platform::Vga::kFrameDenominator;
  EXPECT_NEAR(clock.period(), frame + 5, 3);
  EXPECT_EQ(pit.period(), clock.period());
  EXPECT_NE(machine.GetVector(0x08), bios_timer);
  clock.Restore();
  EXPECT_EQ(machine.GetVector(0x08), bios_timer);
  // 65,536 input clocks is the PC's default timer period, the one the BIOS clock relies on.
  EXPECT_EQ(pit.period(), 65'536u);
}

// The period written is the frame measured between the two retrace starts the program
// sees, in input clocks, plus five: exactly, for any poll step and starting moment.
TEST_F(TimelineTest, CalibrationWritesTheMeasuredFramePlusFiveExactly) {
  // The moment the program sees the next retrace begin: a poll moves the clock one step,
  // then reads; the first loop polls while in retrace, the second until in it.
  const auto next_retrace_seen = [&](Clocks t, Clocks step) {
    do t += step;
    while (vga.InRetrace(t));
    do t += step;
    while (!vga.InRetrace(t));
    return t;
  };
  for (const Clocks step : {Clocks{1}, Clocks{7}, Clocks{16}}) {
    for (const Clocks start : {Clocks{0}, Clocks{12'345}, Clocks{17'000}, Clocks{40'000}}) {
      host.status_poll_step = step;
      host.now = start;
      const Clocks first = next_retrace_seen(start, step);
      const Clocks frame = next_retrace_seen(first, step) - first;
      clock.CalibrateAndHook();
      EXPECT_EQ(clock.period(), frame + 5) << "step " << step << ", start " << start;
      EXPECT_EQ(pit.period(), clock.period()) << "step " << step << ", start " << start;
      EXPECT_EQ(pit.mode(), 3);
      clock.Restore();
    }
  }
}

TEST_F(TimelineTest, RestoreWithoutHookChangesNothing) {
  const FarPtr bios_timer = machine.GetVector(0x08);
  clock.Restore();
  EXPECT_EQ(machine.GetVector(0x08), bios_timer);
  EXPECT_EQ(pit.period(), 65'536u);
  EXPECT_FALSE(clock.hooked());
}

TEST_F(TimelineTest, SyncRowsFallOnTheTicksThatEndPartOneAndTurnThePages) {
  Hook();
  std::vector<std::int32_t> sync_ticks;
  while (clock.TimelineTick < 3200) {
    RunTicks(1);
    if (clock.TimelineFlags & kSyncFlag) {
      // The handler has already advanced TimelineTick when the test sees the flag: the row due at
      // 1101 is noticed with the tick at 1102.
      sync_ticks.push_back(clock.TimelineTick - 1);  // the tick the row was taken in
      // The flags keep the latest row's value, so without this the same sync would be counted
      // again on the following ticks.
      clock.TimelineFlags = 0;
    }
  }
  // Thirteen syncs: the first ends part one and the other twelve belong to the pages.
  EXPECT_EQ(sync_ticks, (std::vector<std::int32_t>{1101, 1258, 1415, 1572, 1729, 1867, 2043, 2279,
                                                   2515, 2672, 2908, 3025, 3104}));
}

TEST_F(TimelineTest, FadeLevelStepsBackTowardsNormalOneLevelPerTick) {
  Hook();
  clock.FadeLevel = 0;
  RunTicks(1);
  EXPECT_EQ(clock.FadeLevel, 1);
  // One tick has already run, so 570 more bring the counter to 571 with row 1 still to be taken.
  RunTicks(571 - 1);  // row 1 at tick 571 sets level 80
  EXPECT_EQ(clock.TimelineTick, 571);
  RunTicks(1);
  EXPECT_EQ(clock.FadeLevel, 81);  // set to 80, shown, stepped
  // The flash of row 5 (136) dies away in eight ticks, then nothing is uploaded.
  clock.TimelineTick = 1101;
  clock.EventCursor = 5;
  RunTicks(1);
  EXPECT_EQ(clock.FadeLevel, 135);
  // One tick took 136 to 135, and seven more reach the normal level, 128. They end at tick 1109,
  // before row 6 at 1111 can interfere.
  RunTicks(7);
  EXPECT_EQ(clock.FadeLevel, kNormalFade);
  clock.EventCursor = kTimelineRows;  // no further rows
  const int uploads = palette_uploads;
  RunTicks(20);
  EXPECT_EQ(palette_uploads, uploads);
  EXPECT_EQ(clock.FadeLevel, kNormalFade);
}

TEST_F(TimelineTest, RowsDueTogetherTakeEffectOnConsecutiveTicks) {
  Hook();
  // A late clock catches up by one row per tick, so no row's flags are skipped, only delayed.
  clock.TimelineTick = 600;  // rows 0, 1 and 2 (ticks 0, 571, 590) are all due
  std::vector<std::uint8_t> flags;
  for (int i = 0; i < 3; ++i) {
    RunTicks(1);
    flags.push_back(clock.TimelineFlags);
  }
  EXPECT_EQ(flags, (std::vector<std::uint8_t>{0x00, 0x2A, 0x27}));
  EXPECT_EQ(clock.EventCursor, 3);
}

TEST_F(TimelineTest, RowZeroActsOnceAndTheCursorStopsAfterTheLastRow) {
  Hook();
  RunTicks(3);
  // A marker value: it survives only if the repeated row 0 leaves the flags alone.
  clock.TimelineFlags = 0x55;
  clock.ResetForPart1();
  RunTicks(1);  // row 0 again: its value equals the last applied one
  EXPECT_EQ(clock.TimelineFlags, 0x55);
  clock.TimelineTick = 20'000;
  clock.EventCursor = 79;
  RunTicks(1);
  EXPECT_EQ(clock.EventCursor, kTimelineRows);
  EXPECT_EQ(clock.TimelineFlags, 0x83);
  // Further ticks past the table's end must neither move the cursor nor read another row.
  RunTicks(5);
  EXPECT_EQ(clock.EventCursor, kTimelineRows);
}

TEST_F(TimelineTest, TicksWrapAsA32BitRegisterAndNoRowIsDueAfterTheWrap) {
  Hook();
  clock.TimelineTick = INT32_MAX;
  clock.TickCounter = UINT32_MAX;
  clock.EventCursor = 79;  // the last row, due at tick 16,587, not yet taken
  clock.TimelineFlags = 0;
  RunTicks(1);
  EXPECT_EQ(clock.TimelineTick, INT32_MIN);
  EXPECT_EQ(clock.TickCounter, 0u);
  // The row is still taken in the tick that wraps, because the comparison uses the value before
  // the increment, INT32_MAX, which is past 16,587.
  EXPECT_EQ(clock.EventCursor, kTimelineRows);
  clock.EventCursor = 79;
  RunTicks(2);
  EXPECT_EQ(clock.TimelineTick, INT32_MIN + 2);
  EXPECT_EQ(clock.EventCursor, 79);  // signed: -2^31 + 1 is before every row
}

TEST_F(TimelineTest, PulseRowsStoreTheRatesOfTheirShapes) {
  Hook();
  // The sevens show which rates a row leaves untouched: row 45 writes the first two, row 46 the
  // last two, and the middle one keeps its 7.
  pulses = {7, 7, 7, 7, 7};
  clock.TimelineTick = 8137;  // row 45: pulse up only
  clock.EventCursor = 45;
  RunTicks(1);
  EXPECT_EQ(pulses, (PulseRates{1, 1, 7, 7, 7}));
  // The cursor needs no setting here, since taking row 45 has moved it to 46.
  clock.TimelineTick = 8272;  // row 46: pulse down only
  RunTicks(1);
  EXPECT_EQ(pulses, (PulseRates{1, 1, 7, -1, -1}));
}

TEST(TimelineTable, HasItsEightyRowsInTickOrderWithTheSyncRowsWhereTheyBelong) {
  std::vector<int> sync_rows;
  for (int i = 0; i < kTimelineRows; ++i) {
    // The clock ignores a row whose value equals the last one applied, so values must differ from
    // row to row; here each equals its index.
    EXPECT_EQ(kTimelineEvents[i].value, i);
    if (i > 0) {
      // Ticks must rise strictly, or a row would be due together with the one before it and take
      // effect a tick late.
      EXPECT_GT(kTimelineEvents[i].tick, kTimelineEvents[i - 1].tick);
    }
    if (kTimelineEvents[i].flags & kSyncFlag) sync_rows.push_back(i);
  }
  EXPECT_EQ(sync_rows, (std::vector<int>{5, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 32, 34}));
  EXPECT_EQ(kTimelineEvents[79].tick, 16'587);
}

}  // namespace
}  // namespace tidemark::app
