// Wires one run: the emulated PC on a host, the program on the PC, and the command line's
// scripted keys, shots, --until and --log around them.
#pragma once

#include <string>

#include "runner/options.h"

namespace tidemark::runner {

// Runs the intro as the options say; returns the process exit status.
int RunShow(const Options& options);

}  // namespace tidemark::runner
