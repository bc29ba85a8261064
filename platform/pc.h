// The whole emulated PC assembled: the backplane and every device the program uses, in
// the order a BIOS would bring them up. Devices attach themselves on construction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine/cpu.h"
#include "platform/devices/dma8237.h"
#include "platform/services/bios_keyboard.h"
#include "platform/services/bios_timer.h"
#include "platform/services/dos.h"
#include "platform/devices/gf1.h"
#include "platform/devices/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/devices/pit.h"
#include "platform/devices/psf_font.h"
#include "platform/devices/rtc.h"
#include "platform/devices/sb_dsp.h"
#include "platform/devices/vga.h"
#include "platform/services/video_bios.h"
#include "platform/services/xms.h"

namespace tidemark::platform {

struct PcConfig {
  CpuModel cpu = CpuModel::k386;
  std::uint32_t xmsKb = 16'384;
  DosConfig dos;
};

class Pc {
 public:
  Pc(Host& host, PsfFont font, PcConfig config);

  // Puts a Gravis UltraSound in the machine at `port` (before any sound plays).
  void InstallGus(std::uint16_t port);
  // Puts a Sound Blaster family card in the machine (once; a second call does nothing).
  void InstallSb(const SbSettings& settings);

  Machine machine;
  Pit pit;
  BiosTimer biosTimer;
  KeyboardController keyboard;
  BiosKeyboard biosKeyboard;
  Vga vga;
  VideoBios videoBios;
  Xms xms;
  Dos dos;
  Rtc rtc;
  Dma8237 dma;
  std::unique_ptr<Gf1> gus;
  std::unique_ptr<SbDsp> sb;
};

}  // namespace tidemark::platform
