// The sound setup screen: a one-page text-mode menu, preset from ULTRASND or BLASTER,
// confirmed with Enter. It fills the base port, DMA channel, IRQ line, output rate and
// card of SoundConfig and leaves the screen as drawn, with its row 7 empty for the
// progress line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine_interface.h"
#include "setup/setup_menu.h"
#include "music/core/sound_config.h"

namespace tidemark::setup {

// Start-up step 01.
// `textSegment`: the program's text area (see TextWriter).
void RunSetupScreen(platform::MachineInterface& m, SoundConfig& config, std::uint16_t textSegment);

// The menu as the screen starts it on this machine: presets from the program's environment.
SetupMenu StartingMenu(platform::MachineInterface& m);

// The cards' names on the command line and in the log, in CardType order.
inline constexpr std::array<std::string_view, 5> kCardNames = {"silent", "sb-stereo", "sb-mono",
                                                               "gus", "sb-awe"};

// The card of one of kCardNames.
std::optional<CardType> CardFromName(std::string_view name);

// The keys that move the cursor from where `start` has it to `card`, select it with Space
// and confirm with Enter: names from left, right, up, down, space, enter.
std::vector<std::string> CardSelectionKeys(SetupMenu start, CardType card);
inline std::vector<std::string> CardSelectionKeys(platform::MachineInterface& m, CardType card) {
  return CardSelectionKeys(StartingMenu(m), card);
}

}  // namespace tidemark::setup
