// The service point the machine skips on one thread with a virtual clock (an access to a
// port that reaches only its device, enabling interrupts, while nothing can be due) against
// the same program with every service point made: the same interrupts at the same moments,
// in the same order among the program's accesses.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/devices/keyboard.h"
#include "platform/devices/pit.h"
#include "platform/machine/machine.h"
#include "platform/machine/port_bus.h"
#include "tests/support/fake_host.h"

namespace tidemark::platform {
namespace {

constexpr std::uint16_t kCardPort = 0x300;  // a card's register: reaches only the card

class PollCountingHost final : public testing::FakeHost {
 public:
  void Poll() override { ++polls; }
  int polls = 0;
};

struct ScriptRun {
  std::vector<std::string> log;  // interrupts and card accesses, with their moments
  int polls = 0;                 // full service points made
};

// A seeded program of card accesses, timer programming, interrupt windows, key events
// from the host, keyboard reads and software interrupts, with machine time moved by hand.
// `skipping` gives the host a virtual clock's step, which lets the machine skip.
ScriptRun RunScript(unsigned seed, bool skipping) {
  PollCountingHost host;
  host.sound_thread = false;
  host.status_poll_step = skipping ? 16 : 0;
  Machine machine{host, CpuModel::k386, 0};
  Pit pit{machine};
  KeyboardController keyboard{machine};
  ScriptRun run;
  const auto note = [&](const std::string& what) {
    run.log.push_back(what + " @" + std::to_string(host.now));
  };
  PortClaim card{machine.ports()};
  std::uint8_t card_value = 0;
  card.Add(
      kCardPort, kCardPort + 1,
      [&](std::uint16_t) {
        note("card read");
        return card_value;
      },
      [&](std::uint16_t, std::uint8_t v) {
        note("card write " + std::to_string(v));
        card_value = v;
      },
      PortReach::kDevice);
  const auto handler = [&](const char* name) {
    return machine.routines().Add(name, [&, name](Regs&) {
      note(name);
      machine.Out(0x20, 0x20);
    });
  };
  machine.SetVector(0x08, handler("timer"));
  machine.SetVector(0x09, handler("key"));
  machine.SetVector(0x60, machine.routines().Add("int 60h", [&](Regs&) { note("int 60h"); }));
  machine.Out(0x21, 0xFC);  // timer and keyboard open

  std::mt19937 random(seed);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 3000; ++step) {
    switch (pick(10)) {
      case 0:
        host.now += pick(4000);
        break;
      case 1:
      case 2:  // a burst, as a card's upload makes them
        for (int n = pick(30); n >= 0; --n) {
          machine.Out(static_cast<std::uint16_t>(kCardPort + pick(2)),
                      static_cast<std::uint8_t>(pick(256)));
          host.now += pick(3);
        }
        break;
      case 3:
        machine.In(static_cast<std::uint16_t>(kCardPort + pick(2)));
        break;
      case 4: {  // the timer reprogrammed, mode 2, a short period
        const int count = 200 + pick(3000);
        machine.Out(0x43, 0x34);
        machine.Out(0x40, static_cast<std::uint8_t>(count));
        machine.Out(0x40, static_cast<std::uint8_t>(count >> 8));
        break;
      }
      case 5:
        if (pick(2) == 0) {
          machine.Cli();
        } else {
          machine.Sti();
        }
        break;
      case 6:
        keyboard.KeyEvent(static_cast<std::uint8_t>(1 + pick(80)), false, pick(2) == 0);
        break;
      case 7:
        note("port 60h " + std::to_string(machine.In(0x60)));
        break;
      case 8: {
        Regs regs;
        machine.Int(0x60, regs);
        break;
      }
      default:
        machine.Out(0x21, pick(4) == 0 ? 0xFF : 0xFC);  // the lines closed for a while
        break;
    }
  }
  machine.Sti();
  machine.Out(0x21, 0xFC);
  run.polls = host.polls;
  return run;
}

TEST(ServicePoints, SkippedOnesChangeNothingTheProgramSees) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const ScriptRun every = RunScript(seed, false);
    const ScriptRun skipping = RunScript(seed, true);
    EXPECT_EQ(skipping.log, every.log);
    // Interrupts of both kinds ran, and points were skipped: the comparison means something.
    const auto ran = [&](const std::string& name) {
      for (const std::string& line : every.log) {
        if (line.starts_with(name + " @")) return true;
      }
      return false;
    };
    EXPECT_TRUE(ran("timer"));
    EXPECT_TRUE(ran("key"));
    EXPECT_LT(skipping.polls, every.polls / 2);
  }
}

// What the machine may skip before: a card's range and ports nobody claimed.
TEST(ServicePoints, OnlyAccessesThatReachTheirDeviceAloneMaySkip) {
  RecursiveMachineLock exclusion{true};
  PortBus bus{exclusion};
  EXPECT_TRUE(bus.ReachesOnlyItsDevice(0x300));  // unclaimed: goes nowhere
  PortClaim card{bus};
  card.Add(0x300, 0x30F, {}, [](std::uint16_t, std::uint8_t) {}, PortReach::kDevice);
  EXPECT_TRUE(bus.ReachesOnlyItsDevice(0x305));
  {
    PortClaim over{bus};  // a device over part of it that reaches further
    over.Add(0x304, 0x305, {}, [](std::uint16_t, std::uint8_t) {});
    EXPECT_FALSE(bus.ReachesOnlyItsDevice(0x305));
    EXPECT_TRUE(bus.ReachesOnlyItsDevice(0x306));
  }
  EXPECT_TRUE(bus.ReachesOnlyItsDevice(0x305));
}

}  // namespace
}  // namespace tidemark::platform
