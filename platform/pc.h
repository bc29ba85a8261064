// The whole emulated PC assembled: the backplane and every device the program uses, in
// the order a BIOS would bring them up. Devices attach themselves on construction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// The ports and interrupt lines of the PC's own devices, as an AT has them. No card is
// ever put on one: a card there would answer in the device's place or raise its line
// (an SB on the timer's IRQ 0 takes over the timer's vector, and the show never moves).
struct SystemResource {
  std::uint16_t first;
  std::uint16_t last;
  std::string_view owner;  // "the interval timer"
};
const std::vector<SystemResource>& SystemPorts();
const std::vector<SystemResource>& SystemLines();  // first == last: one line each

// Ports a card decodes from its base, as the real card does (first and last inclusive).
std::vector<SystemResource> SbPorts(std::uint16_t base);
std::vector<SystemResource> GusPorts(std::uint16_t base);
// Why a card cannot sit at these settings ("IRQ 0 is the interval timer's line"), or
// empty when it can.
std::string SbSettingProblem(const SbSettings& settings);
std::string GusSettingProblem(std::uint16_t port);

class Pc {
 public:
  Pc(Host& host, PsfFont font, PcConfig config);

  // Puts a Gravis UltraSound in the machine at `port` (before any sound plays). A port
  // that would take one of the PC's own installs nothing: returns why, else empty.
  std::string InstallGus(std::uint16_t port);
  // Puts a Sound Blaster family card in the machine (once; a second call does nothing).
  // Settings on the PC's own ports or lines install nothing: returns why, else empty.
  std::string InstallSb(const SbSettings& settings);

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
