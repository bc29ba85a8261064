// One run of the module player on a machine of its own (PlayerMachine on a virtual clock,
// no display): the chosen player loaded with the image, started, run for the asked machine
// time, then stopped and freed.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "modplayer/mod_options.h"

namespace tidemark::modplayer {

// Modules in the wild often end short of their last sample's data, and the usual players
// play what is missing as silence; so does the module player (the intro's own load refuses
// a short image). When the image is complete up to its sample data and ends inside it,
// returns a copy completed with silent bytes (0) and writes a warning to `err`; otherwise
// an empty vector (nothing is missing, or something else is wrong, which the load reports).
std::vector<std::uint8_t> CompleteSampleData(std::span<const std::uint8_t> image,
                                             music::PlayerPath path, const std::string& file,
                                             std::ostream& err);

// Returns the process exit status: 0 after the run, 1 when the module does not load or
// the player does not start (or, never in practice, DOS refuses the program's shrink).
int PlayModule(const ModOptions& options, std::span<const std::uint8_t> image, std::ostream& out,
               std::ostream& err);

}  // namespace tidemark::modplayer
