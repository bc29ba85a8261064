// The two 8259A interrupt controllers as the BIOS leaves them: master at 0x20/0x21 with
// vectors 08h-0Fh, slave at 0xA0/0xA1 with vectors 70h-77h cascaded on master line 2.
// Supported: mask registers, edge-triggered requests, fixed priority, non-specific and
// specific end of interrupt, reading IRR/ISR through OCW3. Re-initialisation (ICW1-4) is
// accepted and keeps the BIOS vector bases.
//
// Two contexts take interrupts: the main thread and the sound side. Each acknowledges and
// ends its own interrupts, so an end-of-interrupt sent by a sound handler never retires
// an interrupt the main thread is still serving.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/machine/machine_lock.h"
#include <optional>

#include "platform/machine/port_bus.h"

namespace tidemark::platform {

enum class IrqContext : std::uint8_t { kMain = 0, kSound = 1 };

class Pic {
 public:
  static constexpr std::uint8_t kMasterMaskAtBoot = 0xB8;  // timer, keyboard, cascade open
  static constexpr std::uint8_t kSlaveMaskAtBoot = 0xFF;

  // `shared`: whether another thread may run the sound side (see MachineLock).
  explicit Pic(PortBus& ports, bool shared = true);
  Pic(const Pic&) = delete;
  Pic& operator=(const Pic&) = delete;

  // A device's interrupt line went active (edge).
  void Raise(int irq);
  // Lines served by the sound side; the main thread never takes them.
  void SetContext(int irq, IrqContext context);
  bool IsMasked(int irq) const;

  // The highest-priority request `context` may take now, if any.
  std::optional<int> Pending(IrqContext context) const;
  // Takes request `irq` into service for `context`; returns its vector.
  std::uint8_t Acknowledge(int irq, IrqContext context);
  // Takes `irq` into service without a prior request, for sound-side delivery, which runs
  // each interrupt as it happens. Returns its vector.
  std::uint8_t AcknowledgeDirect(int irq, IrqContext context);

  std::uint8_t mask(int chip) const;

  // Ends the interrupt in service that `context` owns (what a write of 0x20 does).
  void EndOfInterrupt(int chip, IrqContext context);

 private:
  struct Chip {
    std::uint8_t mask = 0xFF;
    std::uint8_t irr = 0;
    std::uint8_t isr[2] = {0, 0};  // per context
    std::uint8_t read_isr = 0;     // OCW3 selection: 0 = IRR, 1 = ISR
    std::uint8_t init_step = 0;    // remaining initialisation words after ICW1
  };
  std::uint8_t ReadPort(std::uint16_t port) const;
  void WritePort(std::uint16_t port, std::uint8_t value, IrqContext context);
  std::uint8_t VectorOf(int irq) const;

  mutable MachineLock mutex_;
  Chip chips_[2] = {{kMasterMaskAtBoot}, {kSlaveMaskAtBoot}};
  std::uint16_t sound_lines_ = 0;
  PortClaim ports_;
};

// Which context the calling code runs in; set by the machine around sound-side work.
IrqContext CurrentIrqContext();

}  // namespace tidemark::platform
