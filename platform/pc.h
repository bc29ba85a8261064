// The whole emulated PC assembled: the backplane and every device the program uses, in
// the order a BIOS would bring them up. Devices attach themselves on construction.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/pit.h"
#include "platform/psf_font.h"
#include "platform/vga.h"
#include "platform/video_bios.h"
#include "platform/xms.h"

namespace tidemark::platform {

struct PcConfig {
  CpuModel cpu = CpuModel::k386;
  std::uint32_t xmsKb = 16'384;
  DosConfig dos;
};

class Pc {
 public:
  Pc(Host& host, PsfFont font, PcConfig config);

  Machine machine;
  Pit pit;
  KeyboardController keyboard;
  Vga vga;
  VideoBios videoBios;
  Xms xms;
  Dos dos;
};

}  // namespace tidemark::platform
