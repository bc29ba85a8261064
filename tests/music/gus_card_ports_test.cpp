// The GUS card layer's port traffic, access by access, against sequences built from the
// card's rules: the reset with and without a GUS MAX, output on with the start pans,
// silence, a ramp either way and the card memory writes with interrupts off per pair.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/gus/gus_output.h"
#include "tests/support/port_log.h"

namespace tidemark::music {
namespace {

using testing::PortLog;
constexpr std::uint16_t kBase = 0x240;

// The expected traffic, written from the rules at base port 0x240.
struct Expect {
  // Compared whole with PortLog's log, so the order, number and spelling of the entries all count.
  std::vector<std::string> log;
  void Out(unsigned offset, unsigned value) {
    log.push_back("out " + PortLog::Hex(kBase + offset) + " " + PortLog::Hex(value));
  }
  void In(unsigned offset) { log.push_back("in " + PortLog::Hex(kBase + offset)); }
  // Waiting shows as reads of the base port, so a shorter or longer delay fails the comparison
  // too.
  void Delay(int n) {
    for (int i = 0; i < n; ++i) In(0x000);
  }
  void Select(unsigned voice) { Out(0x102, voice); }
  void Reg8(unsigned reg, unsigned value) {
    Out(0x103, reg);
    Out(0x105, value);
  }
  // The low byte goes to 0x104 before the high byte to 0x105. The value must fit in 16 bits, since
  // value >> 8 is logged unmasked.
  void Reg16(unsigned reg, unsigned value) {
    Out(0x103, reg);
    Out(0x104, value & 0xFF);
    Out(0x105, value >> 8);
  }
  void Read8(unsigned reg) {
    Out(0x103, reg);
    In(0x105);
  }
  void Reset(bool max) {
    log.push_back("cli");
    Reg8(0x4C, 0);
    Delay(10);
    Reg8(0x4C, 1);
    Delay(10);
    Reg8(0x41, 0);
    Reg8(0x45, 0);
    Reg8(0x49, 0);
    Reg8(0x0E, 0xD8);
    In(0x006);
    for (unsigned r : {0x41, 0x49, 0x8F}) Read8(r);
    // The counter is signed so that the loop can end below voice 0; an unsigned one would wrap and
    // never stop.
    for (int v = 31; v >= 0; --v) {
      Select(static_cast<unsigned>(v));
      Reg8(0x00, 3);
      Reg8(0x0D, 3);
      Delay(10);
    }
    for (unsigned r : {0x41, 0x49, 0x8F}) Read8(r);
    Reg8(0x4C, 3);
    for (unsigned v = 0; v < 25; ++v) {
      Select(v);
      Reg8(0x06, 0x3F);
      Reg16(0x09, 0x1000);
      Delay(10);
    }
    In(0x506);
    if (max) {
      // The low byte of the codec's port supplies the low digit: 0x240 + 0x10C = 0x34C and 0x4C >>
      // 4 = 4, so 0x44 goes out.
      Out(0x106, 0x40 | (((kBase + 0x10C) & 0xFF) >> 4));
      for (const auto& [index, value] : {std::pair{2u, 8u}, {3u, 8u}, {6u, 0u}, {7u, 0u}}) {
        Out(0x10C, index);
        Out(0x10D, value);
      }
    }
    log.push_back("sti");
  }
};

struct CardPorts : ::testing::Test {
  CardPorts() {
    card.SetPort(kBase);
    // The lambda looks at revision on each port read, so a test can change the board after the
    // card is built.
    machine.answer = [this](std::uint16_t port) -> std::uint8_t {
      return port == kBase + 0x506 ? revision : 0;
    };
  }
  std::uint8_t revision = 0xFF;
  PortLog machine;
  GusCard card{machine};
  Expect expect;
};

TEST_F(CardPorts, ResetOnAnOlderBoardAndOnAGusMax) {
  // 0x09 and 0x0A sit on either side of the lowest revision treated as a GUS MAX; 0xFF is higher
  // still, yet counts as an older board.
  for (const std::uint8_t board : {0xFF, 0x09, 0x0A, 0x30}) {
    machine.log.clear();
    expect.log.clear();
    revision = board;
    card.Reset();
    expect.Reset(board == 0x0A || board == 0x30);
    EXPECT_EQ(machine.log, expect.log) << "revision " << int{board};
  }
}

TEST_F(CardPorts, OutputOnSilenceAndRamps) {
  card.OutputOn();
  const unsigned pans[8] = {3, 12, 12, 3, 3, 12, 12, 3};
  for (unsigned v = 0; v < 25; ++v) {
    expect.Select(v);
    expect.Reg8(0x0C, v < 8 ? pans[v] : (v % 2 == 0 ? 2 : 13));
  }
  expect.Out(0x000, 1);
  EXPECT_EQ(machine.log, expect.log);

  machine.log.clear();
  expect.log.clear();
  card.Silence();
  expect.Out(0x000, 3);
  for (int v = 24; v >= 0; --v) {
    expect.Select(static_cast<unsigned>(v));
    expect.Reg8(0x00, 3);
    expect.Reg8(0x0D, 3);
  }
  EXPECT_EQ(machine.log, expect.log);

  // Upward from a smaller level, downward (bounds exchanged) from a larger or equal one.
  struct Case {
    std::uint16_t a, b;
    unsigned start, end, direction;
  };
  // Bounds are the levels' high bytes, lower one first: 0xCFF0 to 0x8FF0 gives 0x8F, 0xCF and
  // direction 0x40. No voice select is expected, so the caller has to select the voice before
  // Ramp.
  for (const Case& c :
       {Case{0x1000, 0xEF80, 0x10, 0xEF, 0x00}, Case{0xCFF0, 0x8FF0, 0x8F, 0xCF, 0x40},
        Case{0xA800, 0xA800, 0xA8, 0xA8, 0x40}}) {
    machine.log.clear();
    expect.log.clear();
    card.Ramp(c.a, c.b);
    expect.Reg8(0x0D, 3);
    expect.Reg8(0x07, c.start);
    expect.Reg8(0x08, c.end);
    expect.Reg8(0x0D, c.direction);
    EXPECT_EQ(machine.log, expect.log) << std::hex << c.a << " to " << c.b;
  }
}

TEST_F(CardPorts, MemoryWritesSetTheAddressPerByteWithInterruptsOffPerPair) {
  const std::uint8_t bytes[3] = {0x11, 0x80, 0xFF};
  // The three bytes cross a 64 KB line: 0x1FFFF goes out as 0xFFFF and 1, then 0x20000 as 0 and 2.
  // The odd count also leaves a last byte with a cli/sti pair to itself.
  card.WriteMemory(0x1FFFF, bytes);
  std::uint32_t address = 0x1FFFF;
  for (int i = 0; i < 3; ++i, ++address) {
    if (i % 2 == 0) expect.log.push_back("cli");
    expect.Reg16(0x43, address & 0xFFFF);
    expect.Reg8(0x44, address >> 16);
    expect.Out(0x107, bytes[i]);
    if (i % 2 == 1 || i == 2) expect.log.push_back("sti");
  }
  EXPECT_EQ(machine.log, expect.log);
}

TEST_F(CardPorts, VoiceAddressesSplitAtBitSevenWithNoFraction) {
  card.WriteAddress(kCurrentHigh, 0xABCDE);
  // 0xABCDE >> 7 is 0x1579; the low seven bits, 0x5E, shifted up by 9 give 0xBC00.
  expect.Reg16(0x0A, 0xABCDE >> 7);
  expect.Reg16(0x0B, (0xABCDE & 0x7F) << 9);
  EXPECT_EQ(machine.log, expect.log);
}

}  // namespace
}  // namespace tidemark::music
