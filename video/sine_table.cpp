#include "video/sine_table.h"

namespace tidemark::video {

void BuildSineTable(std::span<std::int16_t, kSineEntries> table) {
  // A parabolic arc per quarter turn, not a true sine; every part's motion depends on it.
  for (std::int32_t i = 0; i <= 128; ++i) {
    const std::int32_t arc = 259 * i - i * i;
    const auto v = static_cast<std::int16_t>(arc * 9'388 / 10'000);
    const auto neg = static_cast<std::int16_t>(-v);
    table[static_cast<std::size_t>(i)] = v;
    table[static_cast<std::size_t>(256 - i)] = v;
    table[static_cast<std::size_t>(256 + i)] = neg;
    table[static_cast<std::size_t>(512 - i)] = neg;
    table[static_cast<std::size_t>(512 + i)] = v;
  }
}

}  // namespace tidemark::video
