#include "platform/machine/port_bus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "platform/devices/gf1.h"
#include "platform/machine/machine.h"
#include "platform/devices/rtc.h"
#include "tests/support/fake_host.h"

namespace tidemark::platform {
namespace {

class PortBusTest : public ::testing::Test {
 protected:
  // A claim of first..last whose reads answer `tag` and whose writes are recorded.
  void Claim(PortClaim& claim, std::uint16_t first, std::uint16_t last, std::uint8_t tag) {
    claim.Add(
        first, last, [tag](std::uint16_t) { return tag; },
        [this, tag](std::uint16_t port, std::uint8_t v) {
          writes.push_back({tag, port, v});
        });
  }

  struct Write {
    std::uint8_t owner;
    std::uint16_t port;
    std::uint8_t value;
    friend bool operator==(const Write&, const Write&) = default;
  };
  RecursiveMachineLock exclusion{true};
  PortBus bus{exclusion};
  std::vector<Write> writes;
};

TEST_F(PortBusTest, UnclaimedPortsReadFFAndSwallowWrites) {
  PortClaim card(bus);
  Claim(card, 0x220, 0x22F, 1);
  EXPECT_EQ(bus.In(0x21F), 0xFF);
  EXPECT_EQ(bus.In(0x230), 0xFF);
  EXPECT_EQ(bus.In(0x220), 1);
  EXPECT_EQ(bus.In(0x22F), 1);
  bus.Out(0x230, 7);
  bus.Out(0x22F, 8);
  EXPECT_EQ(writes, (std::vector<Write>{{1, 0x22F, 8}}));
}

TEST_F(PortBusTest, AnEmptyHandlerLeavesThatDirectionUnclaimed) {
  PortClaim status(bus);
  status.Add(0x3DA, 0x3DA, [](std::uint16_t) { return std::uint8_t{0x09}; }, {});
  PortClaim index(bus);
  index.Add(0x3C8, 0x3C8, {}, [this](std::uint16_t p, std::uint8_t v) {
    writes.push_back({0, p, v});
  });
  bus.Out(0x3DA, 1);
  EXPECT_EQ(bus.In(0x3DA), 0x09);
  EXPECT_EQ(bus.In(0x3C8), 0xFF);
  bus.Out(0x3C8, 2);
  EXPECT_EQ(writes, (std::vector<Write>{{0, 0x3C8, 2}}));
}

TEST_F(PortBusTest, ALaterClaimShadowsAndItsReleaseRestoresTheEarlierOwner) {
  PortClaim board(bus);
  Claim(board, 0x240, 0x24F, 1);
  {
    std::optional<PortClaim> card(std::in_place, bus);
    Claim(*card, 0x244, 0x245, 2);
    Claim(*card, 0x245, 0x245, 3);  // the card's own ranges overlap too
    EXPECT_EQ(bus.In(0x243), 1);
    EXPECT_EQ(bus.In(0x244), 2);
    EXPECT_EQ(bus.In(0x245), 3);
    EXPECT_EQ(bus.ranges_claimed(), 3u);
    card.reset();
  }
  EXPECT_EQ(bus.ranges_claimed(), 1u);
  EXPECT_EQ(bus.In(0x244), 1);
  EXPECT_EQ(bus.In(0x245), 1);
}

TEST_F(PortBusTest, DevicesReleaseTheirPortsWhenTheyGo) {
  testing::FakeHost host;
  Machine machine(host, CpuModel::k386, 0);
  const std::size_t board = machine.ports().ranges_claimed();
  {
    Gf1 card(machine, 0x240);
    machine.Out(0x343, 0x41);
    EXPECT_EQ(machine.In(0x343), 0x41);
    EXPECT_GT(machine.ports().ranges_claimed(), board);
  }
  EXPECT_EQ(machine.ports().ranges_claimed(), board);
  EXPECT_EQ(machine.In(0x343), 0xFF);
}

TEST(MachineSize, FitsWellUnder64KiB) {
  std::printf("sizeof(Machine) = %zu bytes\n", sizeof(Machine));
  ::testing::Test::RecordProperty("sizeof_Machine", static_cast<int>(sizeof(Machine)));
  EXPECT_LT(sizeof(Machine), 64u * 1024u);
}

// The sound side runs on its own thread, its 1,024 Hz interrupt handler reading a card
// register; meanwhile the main thread installs the card and takes it out again. Each
// handler sees either the card or an empty bus, never a half-changed table (ThreadSanitizer
// checks the rest).
TEST(PortClaims, ACardComesAndGoesWhileTheSoundSideRuns) {
  constexpr std::uint16_t kBase = 0x240;
  constexpr std::uint16_t kSelect = kBase + 0x103;
  testing::FakeHost host;
  Machine machine(host, CpuModel::k386, 0);
  Rtc rtc(machine);
  std::atomic<int> card_seen{0};
  std::atomic<int> empty_seen{0};
  machine.SetVector(0x70, machine.routines().Add("test irq 8", [&](Regs&) {
    (machine.In(kSelect) == 0xFF ? empty_seen : card_seen).fetch_add(1);
    machine.Out(0x70, 0x0C);
    machine.In(0x71);
    machine.Out(0xA0, 0x20);
    machine.Out(0x20, 0x20);
  }));
  machine.Out(0x70, 0x0B);
  machine.Out(0x71, 0x42);  // periodic interrupt on
  machine.Out(0xA1, 0xFE);

  std::atomic<bool> stop{false};
  std::thread sound([&] {
    for (Clocks t = 0; !stop.load(); t += kPitHz / 1024) machine.RunSoundUntil(t);
  });
  const auto wait_for = [](std::atomic<int>& counter) {
    const int from = counter.load();
    // Sleeping, not yielding: on a machine with fewer cores than tests running, a yield
    // loop starves the sound thread it waits for.
    while (counter.load() < from + 2) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  };
  for (int round = 0; round < 20; ++round) {
    {
      Gf1 card(machine, kBase);
      // As a player entry does: registers the sound side also uses, with interrupts off.
      machine.Cli();
      machine.Out(kSelect, 0x43);
      machine.Sti();
      wait_for(card_seen);
    }
    wait_for(empty_seen);
  }
  stop = true;
  sound.join();
  EXPECT_GE(card_seen.load(), 40);
  EXPECT_GE(empty_seen.load(), 40);
}

// A card that is also a sound device: it acts every 1,000 clocks of audio time (catching
// up from time 0 when it comes), and its port reports how often it has.
class TickingCard final : public TimedDevice {
 public:
  static constexpr std::uint16_t kPort = 0x388;
  // Its first event is the first after `from`, the sound side's time as it comes: from the
  // start of time it would have every event since to catch up first.
  TickingCard(Machine& machine, Clocks from)
      : machine_(machine), ticks_(from / 1000), ports_(machine.ports()) {
    ports_.Add(kPort, kPort, [this](std::uint16_t) { return static_cast<std::uint8_t>(ticks_); },
               {});
    machine_.AddSoundDevice(*this);
  }
  ~TickingCard() override { machine_.RemoveSoundDevice(*this); }
  Clocks NextEventAt() const override { return (ticks_ + 1) * 1000; }
  void RunEvent() override { ++ticks_; }

 private:
  Machine& machine_;
  Clocks ticks_ = 0;  // sound side only, and read by its handlers
  PortClaim ports_;
};

// The same with a card that runs in audio time: taken out while its events run, it must
// stop being run before it goes (ThreadSanitizer and the address sanitizer see the rest).
TEST(PortClaims, ASoundCardComesAndGoesWhileTheSoundSideRuns) {
  testing::FakeHost host;
  Machine machine(host, CpuModel::k386, 0);
  Rtc rtc(machine);
  std::atomic<int> card_seen{0};
  machine.SetVector(0x70, machine.routines().Add("test irq 8", [&](Regs&) {
    if (machine.In(TickingCard::kPort) != 0xFF) card_seen.fetch_add(1);
    machine.Out(0x70, 0x0C);
    machine.In(0x71);
    machine.Out(0xA0, 0x20);
    machine.Out(0x20, 0x20);
  }));
  machine.Out(0x70, 0x0B);
  machine.Out(0x71, 0x42);
  machine.Out(0xA1, 0xFE);

  std::atomic<bool> stop{false};
  std::atomic<Clocks> sound_time{0};
  std::thread sound([&] {
    for (Clocks t = 0; !stop.load(); t += kPitHz / 1024) {
      machine.RunSoundUntil(t);
      sound_time.store(t);
    }
  });
  for (int round = 0; round < 200; ++round) {
    TickingCard card(machine, sound_time.load());
    const int from = card_seen.load();
    while (card_seen.load() == from) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  stop = true;
  sound.join();
  EXPECT_GE(card_seen.load(), 200);
}

}  // namespace
}  // namespace tidemark::platform
