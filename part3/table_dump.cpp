/*
 * Copies part 3's embedded font, page text and shape table byte for byte into vectors, each paired
 * with its dump file name.
 */
#include "part3/table_dump.h"

#include "data/assets.h"
#include "part3/flat_shapes.h"

namespace tidemark::part3 {

std::vector<video::DumpFile> DumpPart3Tables() {
  const auto bytes = [](std::span<const std::uint8_t> s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
  };
  return {{"font.bin", bytes(data::kGlyphFont)},
          {"text.bin", bytes(data::kPageText)},
          {"shapes.bin", bytes(ShapeTable())}};
}

}  // namespace tidemark::part3
