#include "player/dos_memory.h"

namespace tidemark::player {

using platform::Regs;

std::optional<std::uint16_t> DosAllocate(platform::Machine& m, std::uint16_t paragraphs) {
  Regs r;
  r.set_ah(0x48);
  r.set_bx(paragraphs);
  r.carry = true;  // with no DOS behind the vector the call must not look like success
  m.Int(0x21, r);
  if (r.carry) return std::nullopt;
  return r.ax();
}

bool DosResize(platform::Machine& m, std::uint16_t segment, std::uint16_t paragraphs) {
  Regs r;
  r.set_ah(0x4A);
  r.es = segment;
  r.set_bx(paragraphs);
  r.carry = true;  // with no DOS behind the vector the call must not look like success
  m.Int(0x21, r);
  return !r.carry;
}

void DosFree(platform::Machine& m, std::uint16_t segment) {
  Regs r;
  r.set_ah(0x49);
  r.es = segment;
  m.Int(0x21, r);
}

}  // namespace tidemark::player
