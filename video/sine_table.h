// SineTable: the shared trigonometric table of every visual part. 512 entries per turn,
// peak 15,741; it runs a quarter turn past 512 so that T[k + 128] is the cosine of k.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tidemark::video {

inline constexpr std::size_t kSineEntries = 641;

void BuildSineTable(std::span<std::int16_t, kSineEntries> table);

}  // namespace tidemark::video
