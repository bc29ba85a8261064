// The setup screen's menu: five columns (card, DMA, IRQ, port, rate), the cursor and the
// selection of each column, moved by the keys as the screen's key loop reads them.
// Positions are written as in the original's item table: column x 20 + row x 2.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "setup/environment.h"
#include "music/core/sound_config.h"
#include "setup/text_record.h"

namespace tidemark::setup {

inline constexpr int kColumns = 5;
inline constexpr std::uint8_t kItemAttribute = 0x0E;      // yellow on black
inline constexpr std::uint8_t kSelectedAttribute = 0x4F;  // bright white on red
inline constexpr std::uint8_t kCursorAttribute = 0xDF;    // blinking bright white on magenta

inline constexpr std::uint8_t kKeyEnter = 0x0D;
inline constexpr std::uint8_t kKeySpace = 0x20;
inline constexpr std::uint8_t kKeyLeft = 0x4B;   // scan codes of the arrow keys, which are
inline constexpr std::uint8_t kKeyRight = 0x4D;  // also the plain characters K, M, P, H
inline constexpr std::uint8_t kKeyDown = 0x50;
inline constexpr std::uint8_t kKeyUp = 0x48;

constexpr int Position(int column, int row) {
  return column * 20 + row * 2;
}
constexpr int ColumnOf(int position) {
  return position / 20;
}
constexpr int RowOf(int position) {
  return position % 20 / 2;
}

// The item record at a position (its attribute is the unselected one).
TextRecord MenuItem(int position);
// The column titles, in column order.
const std::array<TextRecord, kColumns>& MenuTitles();

class SetupMenu {
 public:
  using Draw = std::function<void(int position, std::uint8_t attribute)>;

  // MenuCursor on SB stereo; GRAVIS, DMA 1, IRQ 7, port 220H and 44100 KHZ selected.
  SetupMenu();

  // ULTRASND first (GRAVIS, cursor on it), else BLASTER (SB mono, cursor on SB stereo).
  // A value that has no item in its column leaves that column's selection as it was.
  void ApplyPresets(const EnvironmentBlock& environment);

  // One key of the key loop; every item it changes on screen goes through `draw`.
  // Returns true for Enter. Keys without a meaning, Escape among them, do nothing.
  bool Press(std::uint8_t key, const Draw& draw);

  int cursor() const { return cursor_; }
  int SelectedRow(int column) const { return selection_[static_cast<std::size_t>(column)]; }
  // The item's own attribute: selected or not.
  std::uint8_t AttributeAt(int position) const;

  // The five fields the screen sets, from the selections.
  void Fill(SoundConfig& config) const;

 private:
  void Select(int column, int row);
  void MoveCursor(int to, const Draw& draw);

  int cursor_;
  std::array<int, kColumns> selection_;
};

}  // namespace tidemark::setup
