#include "platform/pc.h"

namespace tidemark::platform {

Pc::Pc(Host& host, PsfFont font, PcConfig config)
    : machine(host, config.cpu, config.xmsKb * 1024u),
      pit(machine),
      keyboard(machine),
      vga(machine, std::move(font)),
      videoBios(machine, vga),
      xms(machine, config.xmsKb),
      dos(machine, std::move(config.dos)) {}

}  // namespace tidemark::platform
