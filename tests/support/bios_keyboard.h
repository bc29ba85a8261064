// The BIOS keyboard services (INT 16h) as the program calls them, for tests that type keys
// into a machine and read them back.
#pragma once

#include <cstdint>

#include "platform/machine/machine_interface.h"
#include "platform/machine/types.h"

namespace tidemark::testing {

// INT 16h with `function` in AH; the registers the service returns.
inline platform::Regs KeyboardService(platform::MachineInterface& machine, std::uint8_t function) {
  platform::Regs regs;
  regs.set_ah(function);
  machine.Int(0x16, regs);
  return regs;
}

// Function 0: waits for a key; scan code in the high byte, character in the low.
inline std::uint16_t ReadKey(platform::MachineInterface& machine) {
  return KeyboardService(machine, 0x00).ax();
}

}  // namespace tidemark::testing
