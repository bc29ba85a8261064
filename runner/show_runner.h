// Wires one run: the emulated PC on a host, the program on the PC, and the command line's
// scripted keys, shots, --until and --log around them.
#pragma once

#include <cstdint>
#include <string>

#include "runner/options.h"

namespace tidemark::runner {

// The timeline tick at which a headless run without --until ends, the end of the show's
// first whole pass: part 3, started at `timeline_tick` - `part3_tick`, has shown every
// page of its text once, and the first page has come back and stood whole for its time.
std::int32_t FirstPassEnd(std::int32_t timeline_tick, std::uint32_t part3_tick);

// Runs the intro as the options say; returns the process exit status.
int RunShow(const Options& options);

}  // namespace tidemark::runner
