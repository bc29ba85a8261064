// One run of the module player on a machine of its own (PlayerMachine on a virtual clock,
// no display): the chosen player loaded with the image, started, run for the asked machine
// time, then stopped and freed.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>

#include "modplayer/mod_options.h"

namespace tidemark::modplayer {

// Returns the process exit status: 0 after the run, 1 when the module does not load or
// the player does not start (or, never in practice, DOS refuses the program's shrink).
int PlayModule(const ModOptions& options, std::span<const std::uint8_t> image, std::ostream& out,
               std::ostream& err);

}  // namespace tidemark::modplayer
