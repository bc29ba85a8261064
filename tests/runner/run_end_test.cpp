// What ends a run that would not end: a stalled timeline (headless) and a program stuck
// after a signal or a closed window.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/main_sequence.h"
#include "host/headless/headless_host.h"
#include "platform/pc.h"
#include "runner/exit_status.h"
#include "runner/output_file.h"
#include "runner/run_guard.h"
#include "runner/timeline_watch.h"
#include "tests/support/tiny_font.h"

namespace tidemark::runner {
namespace {

using platform::Clocks;
using platform::kPitHz;

TEST(TimelineWatch, TenSecondsWithoutATickEndTheRunNamingTheTick) {
  TimelineWatch watch;
  watch.Check(0, false, 0);
  watch.Check(0, false, TimelineWatch::kStalled - 1);
  watch.Check(1, true, TimelineWatch::kStalled);  // a tick: the count starts again
  watch.Check(1, true, 2 * TimelineWatch::kStalled - 1);
  try {
    watch.Check(1, true, 2 * TimelineWatch::kStalled);
    FAIL() << "a timeline still for 10 s was let through";
  } catch (const HostFailure& e) {
    EXPECT_STREQ(e.what(),
                 "the show's timeline stopped at tick 1: no tick in 10 s of machine time");
  }
  TimelineWatch before;
  EXPECT_THROW(before.Check(0, false, TimelineWatch::kStalled), HostFailure);
}

// The whole program on the headless host; once part 1 runs, the timer's vector is taken
// over by a handler that never ends its interrupt, as a card on IRQ 0 does. The host's
// watch ends the run 10 s of machine time later, naming the tick where it stopped.
TEST(TimelineWatch, AProgramWhoseTimerIsTakenOverIsEndedTenSecondsLater) {
  const auto dir = std::filesystem::path(TIDEMARK_BINARY_DIR) / "run-end-test";
  std::filesystem::create_directories(dir);
  std::ostringstream console;
  platform::host::HeadlessHost host(console);
  platform::PcConfig config;
  config.dos.directory = dir;
  platform::Pc pc(host, testing::TinyFont({}), std::move(config));
  host.Attach(pc.machine, pc.vga, pc.keyboard);
  app::Program program(pc.machine);
  std::int32_t stopped_at = -1;
  Clocks stolen_at = 0;
  program.video().SetPresentObserver([&] {
    if (program.part() < app::ShowPart::kPart1 || program.timeline().TimelineTick < 20 ||
        stopped_at >= 0) {
      return;
    }
    pc.machine.SetVector(0x08, pc.machine.routines().Add("stolen timer", [](platform::Regs&) {}));
    stolen_at = host.Now();
    stopped_at = program.timeline().TimelineTick;
  });
  TimelineWatch watch;
  host.SetWatch(TimelineWatch::kEvery, [&] {
    watch.Check(program.timeline().TimelineTick, program.part() >= app::ShowPart::kPart1,
                host.Now());
  });
  try {
    program.Run();
    FAIL() << "the run ended by itself";
  } catch (const HostFailure& e) {
    // One more tick may be under way as the vector changes.
    const std::string what = e.what();
    EXPECT_TRUE(what == "the show's timeline stopped at tick " + std::to_string(stopped_at) +
                            ": no tick in 10 s of machine time" ||
                what == "the show's timeline stopped at tick " + std::to_string(stopped_at + 1) +
                            ": no tick in 10 s of machine time")
        << what;
    const Clocks waited = host.Now() - stolen_at;
    EXPECT_GE(waited, TimelineWatch::kStalled);
    EXPECT_LT(waited, TimelineWatch::kStalled + 2 * TimelineWatch::kEvery + kPitHz / 70);
  }
}

// A run whose program no longer looks at the host: the watcher ends the process a second
// after the request (5 s in a sanitizer build), with the signal's status and one line, and takes away the temporary
// file of a target not yet complete.
class RunGuardDeath : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  static std::filesystem::path Dir() {
    const auto dir = std::filesystem::path(TIDEMARK_BINARY_DIR) / "run-guard-test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
  }
  // Spins as a stuck program does.
  [[noreturn]] static void Stuck() {
    std::atomic<std::uint64_t> turns{0};
    for (;;) turns.fetch_add(1, std::memory_order_relaxed);
  }
};

TEST_F(RunGuardDeath, ASignalToAStuckProgramEndsTheProcessWithinASecond) {
  const auto dir = Dir();
  const std::string target = (dir / "x.png").string();
  for (const auto& [number, status, name] :
       {std::tuple{SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}, {SIGHUP, 129, "SIGHUP"}}) {
    EXPECT_EXIT(
        {
          PendingFiles pending;
          RunGuard guard(pending);
          OutputFile shot(target, "--shot", pending);
          ::raise(number);
          Stuck();
        },
        ::testing::ExitedWithCode(status),
        std::string("^tidemark: ") + name +
            ": the program did not end within (a second|5 seconds); ended by the host\n$");
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "the temporary file is gone, no x.png made";
  }
}

TEST_F(RunGuardDeath, AWindowClosedOnAStuckProgramEndsItAsAHostFailure) {
  EXPECT_EXIT(
      {
        PendingFiles pending;
        RunGuard guard(pending);
        guard.WindowClosed();
        Stuck();
      },
      ::testing::ExitedWithCode(kExitHostFailure),
      "the window closed and the program did not end within (a second|5 seconds); ended by the "
      "host");
}

}  // namespace
}  // namespace tidemark::runner
