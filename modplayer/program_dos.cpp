#include "modplayer/program_dos.h"

namespace tidemark::modplayer {

bool ShrinkProgramBlock(platform::Machine& m) {
  platform::Regs r;
  r.set_ah(0x62);
  m.Int(0x21, r);
  const std::uint16_t psp = r.bx();
  r = platform::Regs{};
  r.set_ah(0x4A);
  r.es = psp;
  r.set_bx(kProgramParagraphs);
  m.Int(0x21, r);
  return !r.carry;
}

std::uint16_t LargestFreeBlock(platform::Machine& m) {
  platform::Regs r;
  r.set_ah(0x48);
  r.set_bx(0xFFFF);
  m.Int(0x21, r);
  return r.carry ? r.bx() : 0xFFFF;
}

}  // namespace tidemark::modplayer
