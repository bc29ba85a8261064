// --dump-tables DIR: the precalculated tables as raw little-endian files.
#pragma once

#include <string>

#include "app/main_sequence.h"
#include "platform/machine/machine.h"
#include "runner/output_file.h"

namespace tidemark::runner {

// Writes every table the program has built so far into `dir` (created if missing), each
// file through a temporary name (OutputFile); throws HostFailure naming the file that
// cannot be written.
void DumpTables(const app::Program& program, platform::Machine& machine, const std::string& dir,
                PendingFiles& pending);

}  // namespace tidemark::runner
