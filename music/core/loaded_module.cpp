/*
 * Rearranges a module's patterns from rows of cells into one 256-byte column per channel, and
 * stores equal columns once. Each pattern is split into the buffer, its columns are looked up or
 * added in the store, and their indexes are written at the order positions that play the pattern.
 * The GUS path keeps the file's cells, while the SB path converts them first.
 */
#include "music/core/loaded_module.h"

#include <algorithm>
#include <cstring>

#include "music/core/effect_numbers.h"
#include "music/core/period_table.h"

namespace tidemark::music {
namespace {

std::uint16_t SbNoteCode(const NoteCell& cell) {
  if (cell.period == 0) return 0;
  // Tone portamento keeps the raw period: it becomes the slide's target.
  if (IsTonePortamento(cell.effect)) return cell.period;
  // The code is odd for each note, so 0 stays free for "no note": index 0 gives 1 and index 48
  // gives 97.
  return static_cast<std::uint16_t>(2 * FirstNoteNotAbove(PeriodTable[0], cell.period) + 1);
}

// The index of `column` in the store, appending it when it is new; -1 when the store is full.
int FindOrAppend(const std::uint8_t* column, std::span<std::uint8_t> store, int& columns) {
  for (int k = 0; k < columns; ++k) {
    if (std::memcmp(store.data() + k * kColumnBytes, column, kColumnBytes) == 0) return k;
  }
  // Checked after the search, so a full store still accepts a column it already holds.
  if (columns == kMaxColumns) return -1;
  std::memcpy(store.data() + columns * kColumnBytes, column, kColumnBytes);
  return columns++;
}

}  // namespace

void StoreSbCell(const NoteCell& cell, std::uint8_t* out) {
  // The note code has to fit 12 bits to stay clear of the effect. Period 428 (1ACh) with effect 3
  // gives 31ACh, stored as AC 31.
  const auto word = static_cast<std::uint16_t>(SbNoteCode(cell) | (cell.effect << 12));
  out[0] = static_cast<std::uint8_t>(word);
  out[1] = static_cast<std::uint8_t>(word >> 8);
  out[2] = cell.sample;
  out[3] = cell.parameter;
}

LoadError BuildColumns(std::span<const std::uint8_t> image, const ModuleHeader& header,
                       PlayerPath path, std::span<std::uint8_t> buffer,
                       std::span<std::uint8_t> store,
                       std::array<OrderColumnTable, kMaxChannels>& tables, int& columns) {
  columns = 0;
  for (auto& t : tables) t.fill(0);
  const int channels = header.channels;
  const std::uint32_t pattern_bytes = kRowsPerPattern * 4u * static_cast<std::uint32_t>(channels);
  if (buffer.size() < kMaxChannels * kColumnBytes || store.size() < kColumnStoreBytes ||
      header.error != LoadError::kNone || header.sampleDataAt > image.size()) {
    return LoadError::kShortPatterns;  // a caller's mistake; never read past the image
  }
  for (int pattern = 0; pattern < header.patterns; ++pattern) {
    // With 4 channels a pattern takes 1,024 bytes, so pattern 2 starts 2,048 bytes after the
    // first. Its cell at row 1, channel 2 lies 24 bytes in and goes to buffer offset 516.
    const std::uint8_t* src = image.data() + kPatternsAt + pattern * pattern_bytes;
    for (int r = 0; r < kRowsPerPattern; ++r) {
      for (int c = 0; c < channels; ++c) {
        const std::uint8_t* cell = src + (r * channels + c) * 4;
        std::uint8_t* dst = buffer.data() + c * kColumnBytes + 4 * r;
        if (path == PlayerPath::kGus) {
          std::memcpy(dst, cell, 4);
        } else {
          StoreSbCell(NoteCell::Decode(cell), dst);
        }
      }
    }
    std::array<std::uint8_t, kMaxChannels> index{};
    for (int c = 0; c < channels; ++c) {
      const int k = FindOrAppend(buffer.data() + c * kColumnBytes, store, columns);
      if (k < 0) return LoadError::kTooManyColumns;
      index[c] = static_cast<std::uint8_t>(k);
    }
    // One pattern can stand at several positions, so the whole table is searched. A pattern below
    // the highest number that no position plays still takes up store space.
    for (int p = 0; p < kOrderCount; ++p) {
      if (header.orders[p] != pattern) continue;
      for (int c = 0; c < channels; ++c) tables[c][p] = index[c];
    }
  }
  return LoadError::kNone;
}

}  // namespace tidemark::music
