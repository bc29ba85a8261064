/*
 * Serialises the GUS frequency and volume tables through one word writer, so the bytes don't
 * depend on the host's endianness.
 */
#include "music/gus/table_dump.h"

#include "music/gus/gus_output.h"

namespace tidemark::music {
namespace {

void AppendWord(std::vector<std::uint8_t>& out, std::uint16_t v) {
  // The cast drops the high byte: 0x1234 goes out as 0x34, 0x12.
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

std::vector<std::uint8_t> FrequencyTableBytes(const FrequencyTable& table) {
  std::vector<std::uint8_t> out;
  // The bound is inclusive; period p lands at byte 2 * p.
  for (int period = 0; period <= FrequencyTable::kLast; ++period) AppendWord(out, table[period]);
  return out;
}

std::vector<std::uint8_t> GusVolumeTableBytes() {
  std::vector<std::uint8_t> out;
  for (const std::uint16_t level : GusVolumeTable) AppendWord(out, level);
  return out;
}

}  // namespace tidemark::music
