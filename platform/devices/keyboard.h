// The keyboard controller's data port 0x60 on IRQ 1, and the BIOS keyboard: the IRQ 1
// handler at vector 09h that turns scan codes into queue words, and INT 16h.
//
// The host reports key events in scan code set 1; each becomes its bytes (0xE0 first for
// an extended key, then the code, with bit 7 set on release). As on the PC, a byte stays
// in the controller's output buffer until the program reads port 0x60, and the keyboard
// holds the following bytes until then, whether IRQ 1 is open or masked: no byte is lost,
// and a program polling the port with the interrupt masked sees every byte in order, the
// make code of a key pressed and released between two polls included. Reading the port
// again before a new byte arrives shows the same byte.
//
// INT 16h: AH=00h waits for a key and returns AX = scan code << 8 | character (character
// 0 for keys without one, e.g. the arrows). AH=01h reports without removing: regs.carry
// stands in for the zero flag, true when no key is waiting; otherwise AX holds the next
// word. AH=02h returns the shift flags in AL (bit 0 right shift, 1 left shift, 2 ctrl,
// 3 alt, 6 caps lock).
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "platform/machine/port_bus.h"
#include "platform/machine/timed_device.h"
#include "platform/machine/types.h"

namespace tidemark::platform {

class Machine;

class KeyboardController final : public TimedDevice {
 public:
  explicit KeyboardController(Machine& machine);
  KeyboardController(const KeyboardController&) = delete;
  KeyboardController& operator=(const KeyboardController&) = delete;

  // A key went down or up (set 1 make code without the release bit; `extended` for the
  // keys that send the 0xE0 prefix: grey arrows, right ctrl/alt, keypad Enter and slash).
  void KeyEvent(std::uint8_t scan_code, bool extended, bool pressed);
  // A word waits in the BIOS keyboard queue.
  bool BiosKeyAvailable() const { return queue_count_ > 0; }

  // Hands the next byte to port 0x60 once the previous one has been read.
  Clocks NextEventAt() const override;
  void RunEvent() override;

 private:
  struct PendingByte {
    std::uint8_t value;
    Clocks at;
  };
  std::uint8_t ReadData();
  void BiosIrqHandler();
  void BiosService(Regs& regs);
  void TranslateByte(std::uint8_t byte);
  void PushWord(std::uint16_t word);
  std::uint16_t PopWord();

  Machine& machine_;
  std::deque<PendingByte> pending_;
  std::uint8_t data_ = 0;
  bool output_full_ = false;  // port 0x60 holds a byte not read yet
  // BIOS state
  bool extended_prefix_ = false;
  std::uint8_t shift_flags_ = 0;
  static constexpr int kQueueSize = 16;  // one slot stays free, as in the BIOS data area
  std::array<std::uint16_t, kQueueSize> queue_{};
  int queue_head_ = 0;
  int queue_count_ = 0;
  PortClaim ports_;  // last: released before the state its handlers use
};

}  // namespace tidemark::platform
