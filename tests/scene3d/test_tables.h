// Tables the 3D scene's tests build once: the SineTable and the DivisionTable.
#pragma once

#include <vector>

#include "raster/division_table.h"
#include "video/sine_table.h"

namespace tidemark::scene3d::testing {

// The static's initialiser runs once, on the first call; later calls return the same vector.
inline const std::vector<std::int16_t>& Sine() {
  static const std::vector<std::int16_t> sine = [] {
    std::vector<std::int16_t> s(video::kSineEntries);
    video::BuildSineTable(std::span<std::int16_t, video::kSineEntries>(s));
    return s;
  }();
  return sine;
}

// Callers wrap data() in a raster::DivisionTable and keep it in their targets, so the vector has
// to outlive them; static storage sees to that.
inline const std::vector<std::int32_t>& Divisions() {
  static const std::vector<std::int32_t> table = [] {
    std::vector<std::int32_t> t(raster::kDivisionEntries);
    raster::BuildDivisionTable(raster::DivisionEntries(t));
    return t;
  }();
  return table;
}

}  // namespace tidemark::scene3d::testing
