// The processor as the program's start-up checks see it. The program runs as native
// code, so only the two observations those checks make are modelled: which flag bits
// stick when written, and the machine status word.
#pragma once

#include <cstdint>

namespace tidemark::platform {

enum class CpuModel : std::uint8_t {
  k386,  // a 386 or later in real mode
  k286,  // an 8086/286: flag bits 12-15 read back as 0 in real mode
  kV86,  // a 386 in virtual-8086 mode under a memory manager
};

class Cpu {
 public:
  explicit Cpu(CpuModel model) : model_(model) {}

  // Pushes `value` into the flags register and reads the flags back (PUSHF/POPF).
  std::uint16_t WriteReadFlags(std::uint16_t value) const {
    // Bit 1 always reads 1; a 286 in real mode clears the top four bits.
    const std::uint16_t v = static_cast<std::uint16_t>((value & 0x7FD5) | 0x0002);
    return model_ == CpuModel::k286 ? static_cast<std::uint16_t>(v & 0x0FFF) : v;
  }
  // SMSW: bit 0 (protection enable) is set in virtual-8086 mode.
  std::uint16_t MachineStatusWord() const { return model_ == CpuModel::kV86 ? 0x0001 : 0x0000; }

  CpuModel model() const { return model_; }

 private:
  CpuModel model_;
};

}  // namespace tidemark::platform
