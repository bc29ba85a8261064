// The Gravis UltraSound's GF1 synthesizer, for now only as far as its on-board memory is
// reached: the register select (base+0x103), the data ports (base+0x104 low byte, +0x105
// high byte; a 16-bit register takes its value when the high byte arrives), the memory
// address registers 0x43 (bits 0-15) and 0x44 (bits 16-19) and the memory data port
// (base+0x107). Voices, volume ramps, the reset register and the mix control are not
// modelled yet: writes to them go nowhere.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace tidemark::platform {

class Gf1 {
 public:
  // The largest memory a card carries; addresses wrap at 20 bits as on the card.
  static constexpr std::uint32_t kMemoryBytes = 1u << 20;

  Gf1(Machine& machine, std::uint16_t base_port);
  Gf1(const Gf1&) = delete;
  Gf1& operator=(const Gf1&) = delete;

  // The card's memory, for tests and for the voice synthesis to come.
  std::uint8_t Peek(std::uint32_t address) const { return dram_[address & (kMemoryBytes - 1)]; }

 private:
  std::uint8_t Read(std::uint16_t offset);
  void Write(std::uint16_t offset, std::uint8_t value);
  void WriteRegister(std::uint16_t value);

  std::uint16_t base_;
  std::uint8_t selected_ = 0;
  std::uint8_t data_low_ = 0;
  std::uint32_t dram_address_ = 0;
  std::vector<std::uint8_t> dram_;
  PortClaim ports_;  // last: released before the state its handlers use
};

}  // namespace tidemark::platform
