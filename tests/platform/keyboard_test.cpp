#include "platform/devices/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/machine.h"
#include "platform/services/bios_keyboard.h"
#include "tests/support/bios_keyboard.h"
#include "tests/support/fake_host.h"

namespace tidemark::platform {
namespace {

constexpr std::uint8_t kEsc = 0x01;
constexpr std::uint8_t kA = 0x1E;
constexpr std::uint8_t kLeftShift = 0x2A;
constexpr std::uint8_t kUp = 0x48;

class KeyboardTest : public ::testing::Test {
 protected:
  void Tap(std::uint8_t code, bool extended = false) {
    keyboard.KeyEvent(code, extended, true);
    keyboard.KeyEvent(code, extended, false);
  }
  void MaskIrq1() { machine.Out(0x21, machine.In(0x21) | 0x02); }
  // Replaces the BIOS handler with one that records every byte it reads.
  void RecordBytes() {
    machine.SetVector(0x09, machine.routines().Add("recording irq 1", [this](Regs&) {
      seen.push_back(machine.ports().In(0x60));
      machine.ports().Out(0x20, 0x20);
    }));
  }
  std::uint16_t ReadKey() { return testing::ReadKey(machine); }

  testing::FakeHost host;
  Machine machine{host, CpuModel::k386, 0};
  KeyboardController keyboard{machine};
  BiosKeyboard bios{machine};
  std::vector<std::uint8_t> seen;
};

TEST_F(KeyboardTest, OpenLineDeliversEveryByteInOrderWithPrefixAndReleaseBit) {
  RecordBytes();
  Tap(kA);
  Tap(kUp, true);
  machine.Service();
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0xC8}));
}

TEST_F(KeyboardTest, BytesWaitWhileInterruptsAreDisabledAndNoneIsLost) {
  RecordBytes();
  machine.Cli();
  Tap(kA);
  machine.Service();
  EXPECT_TRUE(seen.empty());
  machine.Sti();
  machine.Service();  // the second byte goes out at the service point after the first read
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{0x1E, 0x9E}));
}

// A program polling the port with the interrupt masked: each read takes the next byte, so
// a key pressed and released between two polls still shows its make code.
TEST_F(KeyboardTest, MaskedLineHandsEveryByteToTheNextReadAndNothingToTheBiosQueue) {
  MaskIrq1();
  keyboard.KeyEvent(kA, false, true);
  Tap(kEsc);
  Tap(kUp, true);
  std::vector<std::uint8_t> polled;
  for (int i = 0; i < 7; ++i) polled.push_back(machine.In(0x60));
  // The last read finds no new byte and shows the previous one again.
  EXPECT_EQ(polled, (std::vector<std::uint8_t>{0x1E, kEsc, 0x81, 0xE0, 0x48, 0xE0, 0xC8}));
  EXPECT_EQ(machine.In(0x60), 0xC8);
  EXPECT_FALSE(bios.KeyAvailable());
}

// Bytes that arrived while the line was masked are served by the BIOS once it opens.
TEST_F(KeyboardTest, BytesHeldWhileMaskedReachTheBiosWhenTheLineOpens) {
  MaskIrq1();
  Tap(kA);
  machine.Service();
  machine.Out(0x21, static_cast<std::uint8_t>(machine.In(0x21) & ~0x02));
  EXPECT_EQ(ReadKey(), 0x1E61);
  EXPECT_FALSE(bios.KeyAvailable());
}

struct TranslationCase {
  std::vector<std::pair<std::uint8_t, bool>> held;  // (code, extended) held down first
  std::uint8_t code;
  bool extended;
  std::uint16_t word;
};

// The parameter base first, as in the timer tests (sanitizer vptr check on large fixtures).
class KeyboardTranslationTest : public ::testing::WithParamInterface<TranslationCase>,
                                public KeyboardTest {};

TEST_P(KeyboardTranslationTest, BiosQueueWordIsScanCodeAndCharacter) {
  const TranslationCase& c = GetParam();
  for (const auto& [code, ext] : c.held) keyboard.KeyEvent(code, ext, true);
  Tap(c.code, c.extended);
  for (const auto& [code, ext] : c.held) keyboard.KeyEvent(code, ext, false);
  EXPECT_EQ(ReadKey(), c.word);
  EXPECT_FALSE(bios.KeyAvailable());  // modifiers and releases queue nothing
}

INSTANTIATE_TEST_SUITE_P(
    UsLayout, KeyboardTranslationTest,
    ::testing::Values(TranslationCase{{}, kA, false, 0x1E61},
                      TranslationCase{{{kLeftShift, false}}, kA, false, 0x1E41},
                      TranslationCase{{{0x36, false}}, 0x02, false, 0x0221},        // right shift 1
                      TranslationCase{{}, 0x0B, false, 0x0B30},                     // 0
                      TranslationCase{{{kLeftShift, false}}, 0x28, false, 0x2822},  // "
                      TranslationCase{{}, 0x1C, false, 0x1C0D},                     // Enter
                      TranslationCase{{}, 0x39, false, 0x3920},                     // Space
                      TranslationCase{{}, kEsc, false, 0x011B},
                      TranslationCase{{}, 0x4B, true, 0x4B00},              // grey Left
                      TranslationCase{{}, 0x4D, true, 0x4D00},              // grey Right
                      TranslationCase{{}, 0x50, false, 0x5000},             // keypad Down
                      TranslationCase{{}, 0x1C, true, 0x1C0D},              // keypad Enter
                      TranslationCase{{}, 0x3B, false, 0x3B00},             // F1
                      TranslationCase{{{0x1D, false}}, kA, false, 0x1E01},  // Ctrl+A
                      // A prefixed (fake) shift does not shift.
                      TranslationCase{{{kLeftShift, true}}, kA, false, 0x1E61}));

TEST_F(KeyboardTest, CapsLockTogglesLettersOnly) {
  Tap(0x3A);
  Tap(kA);
  Tap(0x02);
  EXPECT_EQ(ReadKey(), 0x1E41);
  EXPECT_EQ(ReadKey(), 0x0231);
}

TEST_F(KeyboardTest, WaitForKeyAsksTheHostUntilAKeyArrives) {
  int waits = 0;
  host.on_wait_for_key = [&] {
    // The first wake-up brings only a modifier, which queues nothing.
    keyboard.KeyEvent(++waits == 1 ? kLeftShift : 0x1C, false, true);
  };
  EXPECT_EQ(ReadKey(), 0x1C0D);
  EXPECT_EQ(waits, 2);
}

TEST_F(KeyboardTest, KeyCheckReportsWithoutRemoving) {
  EXPECT_TRUE(testing::KeyboardService(machine, 0x01).carry);  // empty
  Tap(kA);
  const Regs r = testing::KeyboardService(machine, 0x01);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ax(), 0x1E61);
  EXPECT_EQ(ReadKey(), 0x1E61);  // still queued: no host wait is scripted
}

TEST_F(KeyboardTest, FullBiosQueueDropsFurtherKeys) {
  for (int i = 0; i < 20; ++i) Tap(i < 15 ? kA : kEsc);
  machine.Service();
  for (int i = 0; i < 15; ++i) ASSERT_EQ(ReadKey(), 0x1E61) << i;
  EXPECT_FALSE(bios.KeyAvailable());
}

TEST_F(KeyboardTest, ShiftFlagsFollowTheModifiers) {
  keyboard.KeyEvent(kLeftShift, false, true);
  keyboard.KeyEvent(0x38, true, true);  // right Alt
  EXPECT_EQ(testing::KeyboardService(machine, 0x02).al(), 0x0A);
  keyboard.KeyEvent(kLeftShift, false, false);
  EXPECT_EQ(testing::KeyboardService(machine, 0x02).al(), 0x08);
}

}  // namespace
}  // namespace tidemark::platform
