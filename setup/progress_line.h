// ProgressLine: "Please wait NN% calculation complete" in row 7 of the setup screen,
// printed before each start-up step.
#pragma once

#include "platform/machine/machine_interface.h"

namespace tidemark::setup {

// `value` from 0 to 99.
void PrintProgress(platform::MachineInterface& m, int value, std::uint16_t textSegment);

}  // namespace tidemark::setup
