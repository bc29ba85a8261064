/*
 * Copies built tables into named byte buffers that own their contents, so the results outlive the
 * spans passed in. Byte tables are copied unchanged, while the sine table is split into bytes in a
 * fixed order, whatever the host's.
 */
#include "video/table_dump.h"

namespace tidemark::video {
namespace {

template <std::size_t N>
DumpFile Raw(std::string name, std::span<const std::uint8_t, N> bytes) {
  return {std::move(name), {bytes.begin(), bytes.end()}};
}

DumpFile LittleEndian16(std::string name, std::span<const std::int16_t> values) {
  DumpFile file{std::move(name), {}};
  file.bytes.reserve(values.size() * 2);
  for (const std::int16_t v : values) {
    // Going through unsigned keeps the two's-complement bits: the trough -15,741 becomes 0xC283
    // and is stored as 83 C2.
    const auto u = static_cast<std::uint16_t>(v);
    file.bytes.push_back(static_cast<std::uint8_t>(u));
    file.bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return file;
}

}  // namespace

std::vector<DumpFile> DumpColourTables(const BuiltTables& tables) {
  std::vector<DumpFile> files;
  files.push_back(LittleEndian16("sine.bin", tables.sine));
  files.push_back(Raw("palette.bin", tables.palette));
  files.push_back(Raw("fade.bin", tables.fade));
  files.push_back(Raw("shade.bin", tables.shade));
  files.push_back(Raw("blend.bin", tables.blend));
  return files;
}

std::vector<DumpFile> DumpBackgrounds(std::span<const std::uint8_t, kBackgroundBytes> border,
                                      std::span<const std::uint8_t, kBackgroundBytes> streak) {
  std::vector<DumpFile> files;
  files.push_back(Raw("border.bin", border));
  files.push_back(Raw("streak.bin", streak));
  return files;
}

std::vector<DumpFile> DumpPages(const std::vector<std::span<const std::uint8_t>>& heightMaps,
                                std::span<const std::uint8_t> pack) {
  DumpFile heights{"heightmaps.bin", {}};
  // Maps are joined in list order with no lengths or separators, so a map of another size would
  // shift all those after it.
  for (const auto& map : heightMaps) {
    heights.bytes.insert(heights.bytes.end(), map.begin(), map.end());
  }
  // The initializer list's elements are const, so the vector copies both files despite the move.
  return {std::move(heights), DumpFile{"pack.bin", {pack.begin(), pack.end()}}};
}

}  // namespace tidemark::video
