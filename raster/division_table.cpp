/*
 * Fills the quotient table one divisor at a time; negative numerators land in the upper columns,
 * so -1 / 2 is -32768 in column 1023.
 */
#include "raster/division_table.h"

namespace tidemark::raster {

void BuildDivisionTable(DivisionEntries table) {
  for (std::int32_t d = 0; d < static_cast<std::int32_t>(kDivisionRows); ++d) {
    for (std::int32_t m = -512; m < 512; ++m) {
      const std::uint32_t n = static_cast<std::uint32_t>(m) & 0x3FF;
      table[static_cast<std::size_t>(d) * kDivisionColumns + n] = d == 0 ? 0 : m * 65536 / d;
    }
  }
}

}  // namespace tidemark::raster
