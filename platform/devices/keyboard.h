// The keyboard controller's data port 0x60 on IRQ 1. The BIOS keyboard that reads it is
// one of the services (BiosKeyboard).
//
// The host reports key events in scan code set 1; each becomes its bytes (0xE0 first for
// an extended key, then the code, with bit 7 set on release). As on the PC, a byte stays
// in the controller's output buffer until the program reads port 0x60, and the keyboard
// holds the following bytes until then, whether IRQ 1 is open or masked: no byte is lost,
// and a program polling the port with the interrupt masked sees every byte in order, the
// make code of a key pressed and released between two polls included. Reading the port
// again before a new byte arrives shows the same byte.
#pragma once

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

  // Hands the next byte to port 0x60 once the previous one has been read.
  Clocks NextEventAt() const override;
  void RunEvent() override;

 private:
  struct PendingByte {
    std::uint8_t value;
    Clocks at;
  };
  std::uint8_t ReadData();

  Machine& machine_;
  std::deque<PendingByte> pending_;
  std::uint8_t data_ = 0;
  bool output_full_ = false;  // port 0x60 holds a byte not read yet
  PortClaim ports_;           // last: released before the state its handlers use
};

}  // namespace tidemark::platform
