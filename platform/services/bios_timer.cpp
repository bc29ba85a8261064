/*
 * A routine on vector 08h acknowledges the interrupt controller, then adds to a count that nothing
 * here resets.
 */
#include "platform/services/bios_timer.h"

#include "platform/machine/machine.h"

namespace tidemark::platform {

BiosTimer::BiosTimer(Machine& machine) : machine_(machine) {
  machine_.SetVector(0x08, machine_.routines().Add("bios timer", [this](Regs&) {
    machine_.ports().Out(0x20, 0x20);
    ++ticks_;
  }));
}

}  // namespace tidemark::platform
