// The --dump-tables files of part 3: font.bin (GlyphFont as embedded), text.bin (PageText
// as embedded) and shapes.bin (the shape table the program builds its shapes from).
#pragma once

#include <vector>

#include "video/table_dump.h"

namespace tidemark::part3 {

std::vector<video::DumpFile> DumpPart3Tables();

}  // namespace tidemark::part3
