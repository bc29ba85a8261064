// The SB card layer's port traffic, access by access, against sequences built from the
// card's rules: both resets (the first halts in mono form, before the mixer chip has set
// the stereo flag), rate and DMA programming, the output commands, the play offset and the
// card interrupt. Timer reads are folded into "wait n": the fake timer falls 1,193 clocks
// per count read, so every millisecond of WaitMs is two count reads (four port reads).
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "music/sb/sb_card.h"
#include "tests/support/port_log.h"

namespace tidemark::music {
namespace {

using testing::PortLog;
constexpr std::uint16_t kBase = 0x220;

struct Card {
  Card(bool stereo, std::uint8_t major) {
    dsp.assign({0xAA, major, 0x02});  // reset answer, then the version bytes
    machine.answer = [this](std::uint16_t port) -> std::uint8_t {
      if (port == 0x40) {
        const auto byte = static_cast<std::uint8_t>(high ? count >> 8 : count);
        if (high) count = static_cast<std::uint16_t>(count - 1193);
        high = !high;
        return byte;
      }
      if (port == kBase + 0xE) return 0x80;
      if (port == kBase + 0xA) {
        const std::uint8_t v = dsp.empty() ? 0x00 : dsp.front();
        if (!dsp.empty()) dsp.pop_front();
        return v;
      }
      if (port == 0x02) return address[high_address = !high_address];
      return 0;  // the DSP is always ready
    };
    card.settings = {
        .port = kBase, .dmaChannel = 1, .irqLine = 7, .rate = 22'000, .stereo = stereo};
  }
  // The log with the timer reads folded.
  std::vector<std::string> Log() {
    std::vector<std::string> out;
    int reads = 0;
    for (const std::string& line : machine.log) {
      if (line == "in 40") {
        ++reads;
        continue;
      }
      if (reads) out.push_back("wait " + std::to_string(reads / 4));
      reads = 0;
      out.push_back(line);
    }
    if (reads) out.push_back("wait " + std::to_string(reads / 4));
    machine.log.clear();
    return out;
  }

  PortLog machine;
  SbCard card{machine};
  std::deque<std::uint8_t> dsp;
  std::uint16_t count = 0;
  bool high = false;
  std::uint8_t address[2] = {0x35, 0x12};  // high byte read second
  bool high_address = true;
};

struct Expect {
  std::vector<std::string> log;
  void Out(unsigned port, unsigned value) {
    log.push_back("out " + PortLog::Hex(port) + " " + PortLog::Hex(value));
  }
  void In(unsigned port) { log.push_back("in " + PortLog::Hex(port)); }
  void Wait(int ms) { log.push_back("wait " + std::to_string(ms)); }
  void Dsp(std::initializer_list<unsigned> bytes) {
    for (unsigned b : bytes) {
      In(kBase + 0xC);
      Out(kBase + 0xC, b);
    }
  }
  void Mixer(unsigned index, unsigned value) {
    Out(kBase + 4, index);
    Out(kBase + 5, value);
  }
  void Pulse() {
    Out(kBase + 6, 1);
    Wait(4);
    Out(kBase + 6, 0);
    Wait(120);
  }
  void Halt(bool stereo) {
    if (stereo) {
      Mixer(0x22, 0);
      Mixer(0x04, 0);
      Pulse();
    } else {
      Out(0x0A, 1);
      Dsp({0xD0});
    }
    Dsp({0xD3});
    Wait(240);
  }
  void Reset(bool halt_stereo, bool stereo) {
    Halt(halt_stereo);
    Out(0x0D, 0);
    Mixer(0x22, 0xFF);
    Mixer(0x04, 0xFF);
    Mixer(0x0E, stereo ? 2 : 0);
    Pulse();
    In(kBase + 0xE);
    In(kBase + 0xA);
    Dsp({0xE1});
    In(kBase + 0xA);
    In(kBase + 0xA);
    Dsp({0xD1});
    Wait(120);
  }
};

TEST(SbCardPorts, ResetsRateDmaAndOutputPerOutputKindAndDspVersion) {
  struct Case {
    bool stereo;
    std::uint8_t major;
    std::initializer_list<unsigned> rate, start;
  };
  const Case cases[] = {
      {false, 2, {0x40, 256 - 45}, {0x14, 0xF0, 0xFF}},
      {true, 3, {0x40, 256 - 22}, {0x48, 0xF0, 0xFF, 0x90}},
      {false, 4, {0x41, 22'000 >> 8, 22'000 & 0xFF}, {0x14, 0xF0, 0xFF}},
      {true, 4, {0x41, 22'000 >> 8, 22'000 & 0xFF}, {0xC6, 0x20, 0xF0, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stereo " << c.stereo << " version " << int{c.major});
    Card card(c.stereo, c.major);
    Expect expect;
    ASSERT_TRUE(card.card.ResetCard());
    expect.Reset(false, c.stereo);
    EXPECT_EQ(card.Log(), expect.log);
    EXPECT_EQ(card.card.dspMajor(), c.major);

    expect.log.clear();
    card.card.ProgramRate();
    card.card.ProgramDma(0x2F000, 7'040);  // page 2, low word 0xF000
    card.card.StartCardOutput();
    expect.Dsp(c.rate);
    expect.Out(0x0A, 5);
    expect.Out(0x0B, 0x59);
    expect.Out(0x0C, 0);
    expect.Out(0x02, 0x00);
    expect.Out(0x02, 0xF0);
    expect.Out(0x03, 7'039 & 0xFF);
    expect.Out(0x03, 7'039 >> 8);
    expect.Out(0x83, 2);
    expect.Out(0x0A, 1);
    expect.Dsp(c.start);
    EXPECT_EQ(card.Log(), expect.log);

    // Current address 0x1235 (an odd byte): offset 0x1235 - 0xF000, bit 0 clear.
    EXPECT_EQ(card.card.ReadPlayOffset(), 0x2234);
    expect.log.clear();
    expect.Out(0x0C, 0);
    expect.In(0x02);
    expect.In(0x02);
    EXPECT_EQ(card.Log(), expect.log);

    card.card.ToggleHook();
    card.Log();
    platform::Regs regs{};
    ASSERT_TRUE(card.machine.routines().Call(card.machine.vectors[0x0F], regs));
    expect.log.clear();
    expect.In(kBase + 0xE);
    if (!c.stereo) expect.Dsp({0x14, 0xF0, 0xFF});
    expect.Out(0x20, 0x20);
    EXPECT_EQ(card.Log(), expect.log);

    card.dsp.assign({0xAA, c.major, 0x02});
    ASSERT_TRUE(card.card.ResetCard());
    expect.log.clear();
    expect.Reset(c.stereo, c.stereo);
    EXPECT_EQ(card.Log(), expect.log);
  }
}

}  // namespace
}  // namespace tidemark::music
