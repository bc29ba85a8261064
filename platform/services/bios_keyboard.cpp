/*
 * Turns scan code bytes into key words and hands them to callers of INT 16h. The constructor
 * installs both ends: IrqHandler on vector 09h feeds TranslateByte, which tracks the prefix and
 * shift flags and queues words through PushWord, while Service on vector 16h takes them out. The
 * two sides share the ring queue and the shift flags, so a wait in Service ends only when the
 * interrupt side has queued a word.
 */
#include "platform/services/bios_keyboard.h"

#include "platform/devices/us_layout.h"
#include "platform/machine/machine.h"

namespace tidemark::platform {
namespace {

constexpr std::uint16_t kDataPort = 0x60;
constexpr std::uint8_t kExtendedPrefix = 0xE0;
constexpr std::uint8_t kReleaseBit = 0x80;

// Shift flag bits, as the BIOS keeps them.
constexpr std::uint8_t kRightShift = 0x01;
constexpr std::uint8_t kLeftShift = 0x02;
constexpr std::uint8_t kCtrl = 0x04;
constexpr std::uint8_t kAlt = 0x08;
constexpr std::uint8_t kCapsLock = 0x40;

constexpr std::uint8_t kKeypadMinus = 0x4A;
constexpr std::uint8_t kKeypadPlus = 0x4E;
constexpr std::uint8_t kKeypadEnter = 0x1C;  // after the prefix
constexpr std::uint8_t kKeypadSlash = 0x35;  // after the prefix

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Returns 0 for a key that is no modifier, which sends the caller on to its ordinary key handling.
std::uint8_t ModifierBit(std::uint8_t code, bool extended) {
  switch (code) {
    case 0x2A:
      return extended ? 0 : kLeftShift;  // the prefixed shifts are fakes
    case 0x36:
      return extended ? 0 : kRightShift;
    case 0x1D:
      return kCtrl;
    case 0x38:
      return kAlt;
    default:
      return 0;
  }
}

}  // namespace

BiosKeyboard::BiosKeyboard(Machine& machine) : machine_(machine) {
  machine_.SetVector(0x09,
                     machine_.routines().Add("bios keyboard irq", [this](Regs&) { IrqHandler(); }));
  machine_.SetVector(0x16,
                     machine_.routines().Add("bios keyboard", [this](Regs& r) { Service(r); }));
}

void BiosKeyboard::IrqHandler() {
  TranslateByte(machine_.ports().In(kDataPort));
  machine_.ports().Out(0x20, 0x20);
}

void BiosKeyboard::TranslateByte(std::uint8_t byte) {
  if (byte == kExtendedPrefix) {
    extended_prefix_ = true;
    return;
  }
  // The prefix covers just the next byte, press or release, so it is used up here before any
  // return below.
  const bool extended = extended_prefix_;
  extended_prefix_ = false;
  const bool released = byte & kReleaseBit;
  const std::uint8_t code = byte & static_cast<std::uint8_t>(~kReleaseBit);
  if (const std::uint8_t bit = ModifierBit(code, extended)) {
    shift_flags_ = released ? static_cast<std::uint8_t>(shift_flags_ & ~bit) : shift_flags_ | bit;
    return;
  }
  // Modifier releases had to be seen above to clear their flags; other releases queue nothing.
  if (released) return;
  if (code == 0x3A) {
    shift_flags_ ^= kCapsLock;
    return;
  }
  // A fake shift passes ModifierBit with 0 and would otherwise queue the word 2A00h.
  if (extended && code == 0x2A) return;
  const std::uint16_t scan = static_cast<std::uint16_t>(code << 8);
  if (extended) {
    // The grey keys have no character of their own, except keypad Enter and slash.
    if (code == kKeypadEnter) return PushWord(scan | '\r');
    if (code == kKeypadSlash) return PushWord(scan | '/');
    return PushWord(scan);
  }
  char c = 0;
  if (code < kUsLayoutSize) {
    bool shifted = shift_flags_ & (kLeftShift | kRightShift);
    // Caps lock inverts shift for letters only, so with both in force a letter comes out small.
    if ((shift_flags_ & kCapsLock) && IsLetter(kUsPlain[code])) shifted = !shifted;
    c = shifted ? kUsShifted[code] : kUsPlain[code];
    // Ctrl keeps the low five bits: 'c' is 63h and becomes 03h, and so does 'C'.
    if ((shift_flags_ & kCtrl) && IsLetter(c)) c = static_cast<char>(c & 0x1F);
    if (shift_flags_ & kAlt) c = 0;
  } else if (code == kKeypadMinus || code == kKeypadPlus) {
    c = code == kKeypadMinus ? '-' : '+';
  }
  PushWord(scan | static_cast<std::uint8_t>(c));
}

void BiosKeyboard::PushWord(std::uint16_t word) {
  if (queue_count_ == kQueueSize - 1) return;  // full: the BIOS drops the key
  // The tail follows from head and count: head 14 with 3 words waiting stores at 17 % 16 = 1.
  queue_[(queue_head_ + queue_count_) % kQueueSize] = word;
  ++queue_count_;
}

// The queue must hold a word, or the count would go negative; Service waits for one first.
std::uint16_t BiosKeyboard::PopWord() {
  const std::uint16_t word = queue_[queue_head_];
  queue_head_ = (queue_head_ + 1) % kQueueSize;
  --queue_count_;
  return word;
}

void BiosKeyboard::Service(Regs& regs) {
  switch (regs.ah()) {
    case 0x00:
    case 0x10: {
      // The BIOS enables interrupts while it waits; the caller's state comes back after.
      const bool was_enabled = machine_.InterruptsEnabled();
      // With interrupts off the IRQ 1 handler could not run, and the loop below would never see a
      // word.
      if (!was_enabled) machine_.Sti();
      while (queue_count_ == 0) {
        machine_.host().WaitForKey();
        machine_.Service();
      }
      if (!was_enabled) machine_.Cli();
      regs.set_ax(PopWord());
      break;
    }
    case 0x01:
    case 0x11:
      regs.carry = queue_count_ == 0;
      if (queue_count_ > 0) regs.set_ax(queue_[queue_head_]);
      break;
    case 0x02:
      regs.set_al(shift_flags_);
      break;
    default:
      break;
  }
}

}  // namespace tidemark::platform
