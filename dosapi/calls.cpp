/*
 * Turns C++ arguments into register sets, issues INT 21h through the machine interface and turns
 * the returned registers back into values. Function puts the service number in AH, each wrapper
 * adds what its service needs, and Call runs the interrupt on its own copy of the registers.
 * Allocate and Resize read the carry flag as failure; the other wrappers ignore it.
 */
#include "dosapi/calls.h"

#include <cstdio>
#include <cstdlib>

namespace tidemark::dosapi {

using platform::FarPtr;
using platform::Regs;

namespace {

// Carry starts set, so that with no DOS behind the vector a call never looks like success.
Regs Call(platform::MachineInterface& m, Regs r) {
  r.carry = true;
  m.Int(0x21, r);
  return r;
}

Regs Function(std::uint8_t ah) {
  Regs r;
  r.set_ah(ah);
  return r;
}

}  // namespace

std::uint16_t GetPsp(platform::MachineInterface& m) {
  return Call(m, Function(0x62)).bx();
}

std::optional<std::uint16_t> Allocate(platform::MachineInterface& m, std::uint16_t paragraphs) {
  Regs r = Function(0x48);
  r.set_bx(paragraphs);
  // Call works on a copy, so its result has to be assigned back: BX goes in as the size, AX comes
  // out as the segment.
  r = Call(m, r);
  if (r.carry) return std::nullopt;
  return r.ax();
}

bool Resize(platform::MachineInterface& m, std::uint16_t segment, std::uint16_t paragraphs) {
  Regs r = Function(0x4A);
  r.es = segment;
  r.set_bx(paragraphs);
  return !Call(m, r).carry;
}

void Free(platform::MachineInterface& m, std::uint16_t segment) {
  Regs r = Function(0x49);
  r.es = segment;
  Call(m, r);
}

void SetVector(platform::MachineInterface& m, std::uint8_t vector, FarPtr handler) {
  Regs r = Function(0x25);
  r.set_al(vector);
  r.ds = handler.segment;
  r.set_dx(handler.offset);
  Call(m, r);
}

FarPtr GetVector(platform::MachineInterface& m, std::uint8_t vector) {
  Regs r = Function(0x35);
  r.set_al(vector);
  r = Call(m, r);
  // DOS answers in ES:BX, whereas SetVector passes its handler in DS:DX.
  return FarPtr{r.bx(), r.es};
}

void PrintString(platform::MachineInterface& m, std::uint32_t linear) {
  Regs r = Function(0x09);
  // Splits the address so that the offset stays below 16: 0x12345 becomes 1234h:0005h. The segment
  // keeps 16 bits, so the address must lie below 0x100000.
  r.ds = static_cast<std::uint16_t>(linear >> 4);
  r.set_dx(static_cast<std::uint16_t>(linear & 0xF));
  Call(m, r);
}

std::uint8_t ReadCharacter(platform::MachineInterface& m) {
  return Call(m, Function(0x07)).al();
}

void Terminate(platform::MachineInterface& m, std::uint8_t code) {
  Regs r = Function(0x4C);
  r.set_al(code);
  Call(m, r);
  // DOS does not come back from 4Ch; reaching this line means no DOS is installed.
  std::fprintf(stderr, "tidemark: internal error: DOS terminate returned\n");
  // The function is declared [[noreturn]], so running off its end would be undefined behaviour.
  std::abort();
}

}  // namespace tidemark::dosapi
