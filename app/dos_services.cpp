/*
 * Wraps services of DOS interrupt 21h: each function loads a fresh register set with the service
 * number in AH and its arguments, raises the interrupt and reads back what its caller needs. No
 * state is kept between calls.
 */
#include "app/dos_services.h"

#include <cstdio>
#include <cstdlib>

namespace tidemark::app {

using platform::FarPtr;
using platform::Regs;

std::uint16_t GetPsp(platform::Machine& m) {
  Regs r;
  r.set_ah(0x62);
  m.Int(0x21, r);
  return r.bx();
}

void ResizeBlock(platform::Machine& m, std::uint16_t segment, std::uint16_t paragraphs) {
  Regs r;
  r.set_ah(0x4A);
  r.es = segment;
  r.set_bx(paragraphs);
  m.Int(0x21, r);
}

void SetVector(platform::Machine& m, std::uint8_t vector, FarPtr handler) {
  Regs r;
  r.set_ah(0x25);
  r.set_al(vector);
  r.ds = handler.segment;
  r.set_dx(handler.offset);
  m.Int(0x21, r);
}

FarPtr GetVector(platform::Machine& m, std::uint8_t vector) {
  Regs r;
  r.set_ah(0x35);
  r.set_al(vector);
  m.Int(0x21, r);
  return FarPtr{r.bx(), r.es};
}

void PrintString(platform::Machine& m, std::uint32_t linear) {
  Regs r;
  r.set_ah(0x09);
  // Splits the address so that the offset stays below 16: 0x12345 becomes 1234:0005. The address
  // must lie in the first megabyte for its segment to fit 16 bits.
  r.ds = static_cast<std::uint16_t>(linear >> 4);
  r.set_dx(static_cast<std::uint16_t>(linear & 0xF));
  m.Int(0x21, r);
}

void Terminate(platform::Machine& m, std::uint8_t code) {
  Regs r;
  r.set_ah(0x4C);
  r.set_al(code);
  m.Int(0x21, r);
  // DOS does not come back from 4Ch; reaching this line means no DOS is installed.
  std::fprintf(stderr, "tidemark: internal error: DOS terminate returned\n");
  // A function declared noreturn must not fall off its end.
  std::abort();
}

}  // namespace tidemark::app
