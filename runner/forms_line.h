// The --log file's first line: the level the run's hot loops were chosen at and the form
// each runs, apart from the program's own lines.
#pragma once

#include <string>

namespace tidemark::runner {

// "forms avx512 (the processor's): transform=avx512 depth=avx512 span=round ... gf1=avx2".
std::string FormsLine();

}  // namespace tidemark::runner
