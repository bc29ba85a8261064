#include "platform/pc.h"

namespace tidemark::platform {

Pc::Pc(Host& host, PsfFont font, PcConfig config)
    : machine(host, config.cpu, config.xmsKb * 1024u),
      pit(machine),
      biosTimer(machine),
      keyboard(machine),
      biosKeyboard(machine),
      vga(machine, std::move(font)),
      videoBios(machine, vga),
      xms(machine, config.xmsKb),
      dos(machine, std::move(config.dos)),
      rtc(machine),
      dma(machine) {}

void Pc::InstallGus(std::uint16_t port) {
  if (!gus) gus = std::make_unique<Gf1>(machine, port);
}

}  // namespace tidemark::platform

namespace tidemark::platform {

void Pc::InstallSb(const SbSettings& settings) {
  if (!sb) sb = std::make_unique<SbDsp>(machine, dma, settings);
}

}  // namespace tidemark::platform
