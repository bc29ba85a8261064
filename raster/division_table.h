// DivisionTable: 16.16 quotients of every numerator -512..511 by every divisor 0..255, so
// a triangle's set-up needs no division but its two gradient steps. 1 MiB, built once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tidemark::raster {

inline constexpr std::size_t kDivisionRows = 256;
inline constexpr std::size_t kDivisionColumns = 1024;
inline constexpr std::size_t kDivisionEntries = kDivisionRows * kDivisionColumns;
inline constexpr std::size_t kDivisionTableBytes = kDivisionEntries * 4;

using DivisionEntries = std::span<std::int32_t, kDivisionEntries>;

// Entry [d][m AND 0x3FF] = trunc(m * 65536 / d), and 0 for d = 0.
void BuildDivisionTable(DivisionEntries table);

// Read access to a built table.
class DivisionTable {
 public:
  explicit DivisionTable(const std::int32_t* entries) : entries_(entries) {}

  // m / d in 16.16.
  // Kept: both are cut to the table's 10 and 8 bits, as the original's index forms them,
  // so a numerator or divisor outside the table wraps instead of faulting.
  std::int32_t Div(std::int32_t m, std::int32_t d) const {
    return entries_[(static_cast<std::uint32_t>(d) & 0xFF) * kDivisionColumns +
                    (static_cast<std::uint32_t>(m) & 0x3FF)];
  }
  // Bits 8 to 23 of the quotient: about m * 256 / d.
  std::int16_t Mid(std::int32_t m, std::int32_t d) const {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(Div(m, d)) >> 8);
  }

 private:
  const std::int32_t* entries_;
};

}  // namespace tidemark::raster
