// --dump-tables DIR: the precalculated tables as raw little-endian files.
#pragma once

#include <string>

#include "app/main_sequence.h"
#include "platform/machine/machine.h"

namespace tidemark::runner {

// Writes every table the program has built so far into `dir` (created if missing);
// throws std::runtime_error naming the file that cannot be written.
void DumpTables(const app::Program& program, platform::Machine& machine, const std::string& dir);

}  // namespace tidemark::runner
