/*
 * Wraps two DOS memory calls; after 48h the carry flag tells whether BX holds the largest free
 * size.
 */
#include "modplayer/program_dos.h"

#include "dosapi/calls.h"

namespace tidemark::modplayer {

bool ShrinkProgramBlock(platform::Machine& m) {
  return dosapi::Resize(m, dosapi::GetPsp(m), kProgramParagraphs);
}

std::uint16_t LargestFreeBlock(platform::Machine& m) {
  platform::Regs r;
  r.set_ah(0x48);
  r.set_bx(0xFFFF);
  m.Int(0x21, r);
  return r.carry ? r.bx() : 0xFFFF;
}

}  // namespace tidemark::modplayer
