// The emulated sound cards of a run (--hardware): which cards sit in the PC at which port,
// IRQ and DMA channel, independently of what the setup screen is told, so a mismatched
// configuration can be tried as on a real PC.
//   LIST  = "none" | CARD { " " CARD }
//   CARD  = sb|sbpro|sb16|awe32 [":" PORT ["," IRQ ["," DMA]]] | gus [":" PORT]
// PORT in hexadecimal (default 220), IRQ 0..15 (default 7), DMA 0..3 (default 1; the
// cards' 8-bit transfers use the first DMA controller). Settings on the PC's own ports or
// lines (the timer's IRQ 0, the VGA's ports) are refused, with what the real card offers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"
#include "music/core/sound_config.h"

namespace tidemark::runner {

struct CardSpec {
  std::optional<platform::SbModel> sb;  // nullopt: a Gravis UltraSound
  platform::SbSettings settings;        // port for both kinds; IRQ and DMA for SB cards
};

// nullopt with `error` naming the bad card entry.
std::optional<std::vector<CardSpec>> ParseHardware(std::string_view list, std::string& error);
// The card the setup screen chose, at its settings (none for the silent choice).
std::vector<CardSpec> DefaultHardware(const SoundConfig& config);
// Installs the cards; a card on the PC's own ports or lines is left out: returns why
// ("IRQ 0 is the interval timer's line"), else empty.
std::string InstallCards(platform::Pc& pc, const std::vector<CardSpec>& cards);

}  // namespace tidemark::runner
