// The video BIOS at INT 10h, the functions the program calls: 00h set mode (03h, 13h;
// AL bit 7 keeps the memory), 0Fh get mode, 01h cursor shape, 02h set and 03h read the
// cursor position, 1003h blink or bright background, 13h write string (AL = 0 only).
#pragma once

#include "platform/machine/types.h"

namespace tidemark::platform {

class Machine;
class Vga;

class VideoBios {
 public:
  VideoBios(Machine& machine, Vga& vga);
  VideoBios(const VideoBios&) = delete;
  VideoBios& operator=(const VideoBios&) = delete;

 private:
  void Service(Regs& regs);
  void WriteString(const Regs& regs);

  Machine& machine_;
  Vga& vga_;
};

}  // namespace tidemark::platform
