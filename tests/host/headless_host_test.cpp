#include "host/headless/headless_host.h"

#include <gtest/gtest.h>

#include <sstream>

#include "host/png_file.h"
#include "platform/devices/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/services/bios_keyboard.h"
#include "tests/support/bios_keyboard.h"

namespace tidemark::platform::host {
namespace {

PsfFont SolidFont() {
  return PsfFont(8, 16, std::vector<std::uint8_t>(256 * 16, 0xF0), {});
}

// A machine on a headless host, as the runner assembles it.
struct HeadlessPc {
  HeadlessPc() { host.Attach(machine, vga, keyboard); }

  std::uint16_t ReadKey() { return testing::ReadKey(machine); }
  void MaskKeyboardIrq() { machine.Out(0x21, machine.In(0x21) | 0x02); }

  std::ostringstream console;
  HeadlessHost host{console};
  Machine machine{host, CpuModel::k386, 0};
  Vga vga{machine, SolidFont()};
  KeyboardController keyboard{machine};
  BiosKeyboard biosKeyboard{machine};
};

// A sound-side device that acts every `period` clocks and remembers when it last did.
class Ticker final : public TimedDevice {
 public:
  explicit Ticker(Clocks period) : period_(period), next_(period) {}
  Clocks NextEventAt() const override { return next_; }
  void RunEvent() override {
    last_ = next_;
    next_ += period_;
  }
  Clocks last() const { return last_; }

 private:
  Clocks period_;
  Clocks next_;
  Clocks last_ = -1;
};

TEST(HeadlessHost, EachPresentTakesTimeToTheNextRefresh) {
  HeadlessPc pc;
  EXPECT_EQ(pc.host.Now(), 0);
  for (std::int64_t frame = 1; frame <= 200; ++frame) {
    pc.host.OnPresent();
    ASSERT_EQ(pc.host.Now(), Vga::FrameStart(frame)) << frame;
  }
}

TEST(HeadlessHost, PresentInsideAFrameEndsThatFrame) {
  HeadlessPc pc;
  pc.host.OnPresent();
  pc.host.OnStatusPoll();
  EXPECT_EQ(pc.host.Now(), Vga::FrameStart(1) + HeadlessHost::kStatusPollStep);
  pc.host.OnPresent();
  EXPECT_EQ(pc.host.Now(), Vga::FrameStart(2));
}

TEST(HeadlessHost, StatusPollsStepTheClockSoARetraceIsSeenOnSeveralPolls) {
  HeadlessPc pc;
  int polls = 0;
  int in_retrace = 0;
  // Poll through the whole of frame 0 the way a program waits for the retrace.
  while (pc.host.Now() < Vga::FrameStart(1)) {
    in_retrace += (pc.machine.In(0x3DA) & 0x08) != 0;
    ++polls;
  }
  EXPECT_EQ(polls, (Vga::FrameStart(1) + HeadlessHost::kStatusPollStep - 1) /
                       HeadlessHost::kStatusPollStep);
  EXPECT_GE(in_retrace, 4);
  EXPECT_LE(in_retrace, 5);
}

TEST(HeadlessHost, PresentRunsTheSoundSideUpToTheNewTime) {
  HeadlessPc pc;
  Ticker ticker(1000);
  pc.machine.AddSoundDevice(ticker);
  pc.host.OnStatusPoll();
  EXPECT_EQ(ticker.last(), -1);  // polls move time only
  pc.host.OnPresent();
  EXPECT_LE(ticker.last(), pc.host.Now());
  EXPECT_GT(ticker.NextEventAt(), pc.host.Now());
  EXPECT_EQ(ticker.last(), Vga::FrameStart(1) / 1000 * 1000);
}

TEST(HeadlessHost, ScriptedKeysThenEnterForever) {
  HeadlessPc pc;
  pc.host.SetKeys(ParseKeyScript("K,3,left,space"));
  Clocks before = pc.host.Now();
  for (const std::uint16_t expected : {0x254B, 0x0433, 0x4B00, 0x3920, 0x1C0D, 0x1C0D, 0x1C0D}) {
    EXPECT_EQ(pc.ReadKey(), expected);
    // Each key takes virtual time; the program sees its keys arrive over a moment.
    EXPECT_GT(pc.host.Now(), before);
    before = pc.host.Now();
  }
}

TEST(HeadlessHost, KeyWaitsRunTheSoundSide) {
  HeadlessPc pc;
  Ticker ticker(100);
  pc.machine.AddSoundDevice(ticker);
  pc.ReadKey();
  EXPECT_GT(ticker.last(), 0);
  EXPECT_LE(ticker.last(), pc.host.Now());
  EXPECT_GT(ticker.NextEventAt(), pc.host.Now());
}

// With the keyboard interrupt masked the program sees only the latest byte at port 0x60,
// so the press has to stay there for a while before the release replaces it.
TEST(HeadlessHost, EscapeIsSeenByAProgramPollingThePort) {
  HeadlessPc pc;
  pc.MaskKeyboardIrq();
  pc.host.PressEscape();
  EXPECT_EQ(pc.machine.In(0x60), 0x01);
  pc.host.OnPresent();
  EXPECT_EQ(pc.machine.In(0x60), 0x01);  // one frame later it is still down
  while (pc.host.Now() < KeyQueue::kTypistGap) pc.host.OnPresent();
  EXPECT_EQ(pc.machine.In(0x60), 0x81);
}

TEST(HeadlessHost, ConsoleBytesReachTheStreamAsUtf8) {
  HeadlessPc pc;
  const std::uint8_t bytes[] = {'O', 'K', 0x0A, 0x0D, 0xDB, 0xDC};
  pc.host.ConsoleWrite(std::span(bytes, 4));
  pc.host.ConsoleWrite(std::span(bytes + 4, 2));
  EXPECT_EQ(pc.console.str(), "OK\n\u2588\u2584");
}

// Everything the host does depends on what the program did, nothing on the host machine.
TEST(HeadlessHost, SameRunGivesSameTimeAndSamePicture) {
  const auto run = [] {
    HeadlessPc pc;
    pc.host.SetKeys(ParseKeyScript("a,B"));
    for (int i = 0; i < 3; ++i) {
      const std::uint16_t key = pc.ReadKey();
      pc.machine.memory().Write8(Vga::kTextBase + 2 * i, static_cast<std::uint8_t>(key));
      pc.machine.memory().Write8(Vga::kTextBase + 2 * i + 1, 0x8F);  // blinking white
      for (int f = 0; f < 7 * (i + 1); ++f) pc.machine.In(0x3DA);
      pc.machine.FramePresented();
    }
    RgbImage shot;
    pc.host.Snapshot(shot);
    return std::make_pair(pc.host.Now(), EncodePng(shot));
  };
  const auto first = run();
  EXPECT_EQ(run(), first);
}

TEST(HeadlessHost, SnapshotShowsTheDisplayAtTheCurrentTime) {
  HeadlessPc pc;
  pc.machine.memory().Write8(Vga::kTextBase, 'X');
  pc.machine.memory().Write8(Vga::kTextBase + 1, 0x8F);  // blinking: shown in frame 0
  RgbImage shown;
  pc.host.Snapshot(shown);
  while (Vga::FrameAt(pc.host.Now()) < 32) pc.host.OnPresent();
  RgbImage hidden;
  pc.host.Snapshot(hidden);
  ASSERT_EQ(shown.width, 720);
  EXPECT_EQ(shown.rgb[0], 0xFF);   // glyph pixel in white
  EXPECT_EQ(hidden.rgb[0], 0x00);  // blink phase off: background
}

TEST(HeadlessHost, UseBeforeAttachIsAnError) {
  HeadlessHost host;
  EXPECT_THROW(host.WaitForKey(), std::logic_error);
  EXPECT_THROW(host.OnPresent(), std::logic_error);
}

}  // namespace
}  // namespace tidemark::platform::host
