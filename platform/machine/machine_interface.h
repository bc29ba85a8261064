// What the program sees of the PC, and all it sees: I/O ports, software interrupts and
// far calls, memory, the interrupt vectors and flag, the point where a frame is complete,
// the code addresses of its own handlers and the processor's start-up observations. The
// program folders include this header and the plain value types it names, nothing else of
// platform/ (a test in the suite holds them to it).
#pragma once

#include <cstdint>

#include "platform/machine/cpu.h"
#include "platform/machine/memory.h"
#include "platform/machine/routines.h"
#include "platform/machine/types.h"

namespace tidemark::platform {

class MachineInterface {
 public:
  virtual std::uint8_t In(std::uint16_t port) = 0;
  virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
  // INT n: runs the routine the vector points at.
  virtual void Int(std::uint8_t vector, Regs& regs) = 0;
  // CALL FAR to a driver entry point.
  virtual void CallFar(FarPtr address, Regs& regs) = 0;

  virtual void Cli() = 0;
  virtual void Sti() = 0;
  virtual bool InterruptsEnabled() const = 0;

  virtual FarPtr GetVector(std::uint8_t n) = 0;
  virtual void SetVector(std::uint8_t n, FarPtr p) = 0;

  // The program finished copying a frame to screen memory.
  virtual void FramePresented() = 0;

  // `waits` busy-waits in a row on the interval timer: each reads channel 0's live count
  // (port 40h, low byte then high byte) once for its start, then again until a count lies
  // `fall` or more below the start as a 16-bit difference (so a reload ends it too), at
  // most `max_reads` times. The machine makes the same reads at the same moments of
  // machine time, but may only count those between which nothing can happen.
  virtual void WaitOnTimer(int waits, std::uint16_t fall, int max_reads) {
    const auto read = [this] {
      const std::uint8_t low = In(0x40);
      return static_cast<std::uint16_t>(low | In(0x40) << 8);
    };
    for (int wait = 0; wait < waits; ++wait) {
      const std::uint16_t start = read();
      for (int made = 0; made < max_reads; ++made) {
        if (static_cast<std::uint16_t>(start - read()) >= fall) break;
      }
    }
  }

  virtual PhysicalMemory& memory() = 0;
  // Code addresses for the program's own interrupt handlers and driver entry points.
  virtual RoutineTable& routines() = 0;
  virtual const Cpu& cpu() const = 0;

 protected:
  MachineInterface() = default;
  ~MachineInterface() = default;
  MachineInterface(const MachineInterface&) = delete;
  MachineInterface& operator=(const MachineInterface&) = delete;
};

}  // namespace tidemark::platform
