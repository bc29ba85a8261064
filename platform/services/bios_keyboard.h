// The BIOS keyboard: the IRQ 1 handler at vector 09h, which reads each byte from the
// keyboard controller's port 0x60 and turns scan codes into queue words with the US layout,
// and INT 16h, which hands the words to the program.
//
// INT 16h: AH=00h waits for a key and returns AX = scan code << 8 | character (character
// 0 for keys without one, e.g. the arrows). AH=01h reports without removing: regs.carry
// stands in for the zero flag, true when no key is waiting; otherwise AX holds the next
// word. AH=02h returns the shift flags in AL (bit 0 right shift, 1 left shift, 2 ctrl,
// 3 alt, 6 caps lock). AH=10h and 11h act as 00h and 01h.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine/types.h"

namespace tidemark::platform {

class Machine;

class BiosKeyboard {
 public:
  explicit BiosKeyboard(Machine& machine);
  BiosKeyboard(const BiosKeyboard&) = delete;
  BiosKeyboard& operator=(const BiosKeyboard&) = delete;

  // A word waits in the queue.
  bool KeyAvailable() const { return queue_count_ > 0; }

 private:
  void IrqHandler();
  void Service(Regs& regs);
  void TranslateByte(std::uint8_t byte);
  void PushWord(std::uint16_t word);
  std::uint16_t PopWord();

  Machine& machine_;
  bool extended_prefix_ = false;
  std::uint8_t shift_flags_ = 0;
  static constexpr int kQueueSize = 16;  // one slot stays free, as in the BIOS data area
  std::array<std::uint16_t, kQueueSize> queue_{};
  int queue_head_ = 0;
  int queue_count_ = 0;
};

}  // namespace tidemark::platform
