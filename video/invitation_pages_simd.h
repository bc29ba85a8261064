// What the light pass's forms share, and its vector forms, behind LightPage's choice of form.
#pragma once

#include <array>
#include <cstdint>

#include "video/invitation_pages.h"

namespace tidemark::video {

inline constexpr int kPageWidth = 320;
inline constexpr int kPageHeight = 200;

// Calls lightRow(row, from) for every row of the page: rows 1 to 198 lit with their own
// slopes and light row; rows 0 and 199, which have no vertical neighbour, with those of
// rows 1 and 198.
template <typename LightRow>
void ForEachLitRow(LightRow lightRow) {
  for (int r = 1; r <= kPageHeight - 2; ++r) lightRow(r, r);
  lightRow(0, 1);
  lightRow(kPageHeight - 1, kPageHeight - 2);
}

// LightPage's result, 32 or 64 pixels at a time: x86-64 builds only, for processors at
// the form's level.
void LightPageAvx2(const PageLighting& p, std::int16_t lx, std::int16_t ly);
void LightPageAvx512(const PageLighting& p, std::int16_t lx, std::int16_t ly);

// The 32 levels of a ShadeTable column, one per colour, filled the first time a colour is
// met in a frame: a page has few colours, so the shade look-up becomes a shuffle of one.
class PageShadeColumns {
 public:
  explicit PageShadeColumns(const std::uint8_t* shade) : shade_(shade) {}

  const std::uint8_t* Column(std::uint8_t colour) {
    std::uint8_t* column = columns_[colour].data();
    const std::uint64_t bit = std::uint64_t{1} << (colour & 63);
    if ((filled_[colour >> 6] & bit) == 0) {
      for (int level = 0; level < 32; ++level) column[level] = shade_[level * 256 + colour];
      filled_[colour >> 6] |= bit;
    }
    return column;
  }

 private:
  const std::uint8_t* shade_;
  std::array<std::uint64_t, 4> filled_{};
  alignas(32) std::array<std::array<std::uint8_t, 32>, 256> columns_;
};

}  // namespace tidemark::video
