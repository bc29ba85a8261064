// What a load builds from a module image: the samples, the pattern data as de-duplicated
// 256-byte columns in a DOS block, and for every channel the column it plays at each order
// position. The order table itself is not kept.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "music/core/module_format.h"

namespace tidemark::music {

// Entry p is the index of the column the channel plays at order position p.
using OrderColumnTable = std::array<std::uint8_t, kOrderCount>;

struct ColumnStore {
  std::uint16_t segment = 0;      // the DOS block; 0 when none is held
  std::uint8_t* bytes = nullptr;  // that block in the machine's memory
  int columns = 0;

  const std::uint8_t* Cell(std::uint8_t column, int row) const {
    return bytes + column * kColumnBytes + 4 * row;
  }
};

struct LoadedModule {
  int channelCount = 4;
  std::uint8_t songLength = 0;
  std::uint8_t restartPosition = 0;
  std::array<SampleInfo, kSampleCount + 1> samples{};  // index 1..31
  ColumnStore store;
  std::array<OrderColumnTable, kMaxChannels> orderColumns{};
  bool loaded = false;  // a load succeeded and no free followed
};

// The SB path's stored cell: a little-endian word of note code (bits 0-11) and effect
// (bits 12-15), then the sample number and the parameter.
struct SbCell {
  std::uint16_t note = 0;  // 0 none, 2i+1 for note i (97: below every note), or a raw period
  std::uint8_t effect = 0;
  std::uint8_t sample = 0;
  std::uint8_t parameter = 0;

  static SbCell Decode(const std::uint8_t* b) {
    const auto word = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return {static_cast<std::uint16_t>(word & 0x0FFF), static_cast<std::uint8_t>(word >> 12), b[2],
            b[3]};
  }
};

// Converts a file cell to the SB path's stored form.
void StoreSbCell(const NoteCell& cell, std::uint8_t* out);

// Builds the column store and the order column tables from the pattern data. `buffer` is
// the 2,048-byte pattern buffer, `store` the 65,536-byte column block. The header must be
// one ParseModuleHeader accepted for the same image and path. On success `columns` holds
// the number of distinct columns.
LoadError BuildColumns(std::span<const std::uint8_t> image, const ModuleHeader& header,
                       PlayerPath path, std::span<std::uint8_t> buffer,
                       std::span<std::uint8_t> store,
                       std::array<OrderColumnTable, kMaxChannels>& tables, int& columns);

}  // namespace tidemark::music
