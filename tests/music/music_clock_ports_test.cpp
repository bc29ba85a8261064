// The music clock's port traffic, access by access, against sequences written out from its
// rules: install and remove (register A's upper bits kept, register B's three interrupt
// enables cleared and the periodic one set only on install, IRQ 8's mask bit alone, the
// end-of-interrupts to both controllers) and the handler's acknowledgement before the
// end-of-interrupts and the re-enabling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/core/music_clock.h"
#include "tests/support/port_log.h"

namespace tidemark::music {
namespace {

using testing::PortLog;

struct Expect {
  std::vector<std::string> log;
  void Out(unsigned port, unsigned value) {
    log.push_back("out " + PortLog::Hex(port) + " " + PortLog::Hex(value));
  }
  void In(unsigned port) { log.push_back("in " + PortLog::Hex(port)); }
  void Index(unsigned index) {
    Out(0x70, index);
    Out(0x80, 0);  // the I/O delay between the index and the data access
  }
  void Toggle(bool install) {
    log.push_back("cli");
    Index(0x0A);
    In(0x71);
    Index(0x0A);
    Out(0x71, 0xF6);  // 0xFF read: upper bits kept, rate select 6
    Index(0x0B);
    In(0x71);
    Index(0x0B);
    Out(0x71, install ? 0xCF : 0x8F);  // bits 4..6 cleared, bit 6 set on install
    In(0xA1);
    Out(0xA1, install ? 0x5A : 0x5B);  // bit 0 only
    Out(0xA0, 0x20);
    Out(0x20, 0x20);
    log.push_back("sti");
  }
};

TEST(MusicClockPorts, InstallRemoveAndTheHandler) {
  PortLog machine;
  machine.answer = [](std::uint16_t port) -> std::uint8_t { return port == 0xA1 ? 0x5B : 0xFF; };
  const platform::FarPtr previous{0x1234, 0x5678};
  machine.memory().Write32(kClockVectorAddress, previous.Packed());
  int calls = 0;
  MusicClock clock(machine, false, [&] { ++calls; });
  machine.log.clear();
  for (const bool install : {true, false, true}) {
    clock.Toggle();
    Expect expect;
    expect.Toggle(install);
    EXPECT_EQ(machine.log, expect.log) << (install ? "install" : "remove");
    EXPECT_EQ(machine.memory().Read32(kClockVectorAddress),
              (install ? clock.handler() : previous).Packed());
    machine.log.clear();
  }
  platform::Regs regs{};
  ASSERT_TRUE(machine.routines().Call(clock.handler(), regs));
  Expect expect;
  expect.Index(0x0C);
  expect.In(0x71);
  expect.Out(0xA0, 0x20);
  expect.Out(0x20, 0x20);
  expect.log.push_back("sti");
  EXPECT_EQ(machine.log, expect.log);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tidemark::music
