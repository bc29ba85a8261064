/*
 * Turns key presses and sound-card environment variables into one selected row per column, and
 * those rows into a sound configuration. Cursor and selections are separate state: the arrows move
 * only the cursor, Space makes its row the column's selection, and Enter changes nothing but
 * reports that the user is done. Fill translates rows into hardware values, so the labels, the IRQ
 * list and the formulas have to agree row by row.
 */
#include "setup/setup_menu.h"

#include <algorithm>
#include <string_view>

namespace tidemark::setup {
namespace {

constexpr int kCardRows = 5;
constexpr int kRows = 10;
constexpr std::uint8_t kFirstItemRow = 15;
constexpr std::array<std::uint8_t, kColumns> kScreenColumn = {2, 18, 34, 50, 66};
// In the row order of the IRQ labels in kItems. ApplyPresets searches it for a line's row and Fill
// indexes it by row: row 5 is IRQ 7.
constexpr std::array<std::uint8_t, kRows> kIrqList = {0, 1, 2, 3, 5, 7, 9, 11, 12, 15};
constexpr int kGravisRow = static_cast<int>(CardType::kGravis);
constexpr int kRateRowFor44100 = 9;

using Column = std::array<std::string_view, kRows>;
// The card column lists five texts and its other five entries stay empty; RowsIn keeps the cursor
// and the selection out of them.
constexpr std::array<Column, kColumns> kItems = {{
    {"    SILENT   ", "  SB stereo  ", "  SB  mono   ", "    GRAVIS   ", "  SB AWE 32  "},
    {"      0      ", "      1      ", "      2      ", "      3      ", "      4      ",
     "      5      ", "      6      ", "      7      ", "      8      ", "      9      "},
    {"      0      ", "      1      ", "      2      ", "      3      ", "      5      ",
     "      7      ", "      9      ", "     11      ", "     12      ", "     15      "},
    {"     200H    ", "     210H    ", "     220H    ", "     230H    ", "     240H    ",
     "     250H    ", "     260H    ", "     270H    ", "     280H    ", "     290H    "},
    {"   6000 KHZ  ", "   8000 KHZ  ", "  10000 KHZ  ", "  12000 KHZ  ", "  14000 KHZ  ",
     "  16000 KHZ  ", "  18000 KHZ  ", "  20000 KHZ  ", "  22000 KHZ  ", "  44100 KHZ  "},
}};

constexpr std::array<TextRecord, kColumns> kTitles = {{
    {2, 13, 0x0B, "  MUSIC CARD "},
    {18, 13, 0x0B, "     DMA     "},
    {34, 13, 0x0B, "     IRQ     "},
    {50, 13, 0x0B, "     PORT    "},
    {66, 13, 0x0B, "  FREQUENCY  "},
}};

int RowsIn(int column) {
  return column == 0 ? kCardRows : kRows;
}

}  // namespace

// Position 46 is column 2, row 3, so the record holds the IRQ label "3" at screen column 34, row
// 18.
TextRecord MenuItem(int position) {
  const int column = ColumnOf(position);
  const int row = RowOf(position);
  return {kScreenColumn[static_cast<std::size_t>(column)],
          static_cast<std::uint8_t>(kFirstItemRow + row), kItemAttribute,
          kItems[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)]};
}

const std::array<TextRecord, kColumns>& MenuTitles() {
  return kTitles;
}

SetupMenu::SetupMenu() : cursor_(Position(0, 1)), selection_{kGravisRow, 1, 5, 2, 9} {}

void SetupMenu::Select(int column, int row) {
  if (row >= 0 && row < RowsIn(column)) selection_[static_cast<std::size_t>(column)] = row;
}

void SetupMenu::ApplyPresets(const EnvironmentBlock& environment) {
  std::uint16_t port, dma, irq;
  int card, cursorRow;
  if (const auto at = environment.Find("ULTRASND=")) {
    // Each read consumes the comma behind its number, so "220,1,1,11" gives port 220H, DMA 1 and
    // IRQ 11 without any Skip.
    ValueReader value(environment, *at);
    port = value.Hex();
    dma = value.Hex();
    value.Hex();  // the second DMA channel
    irq = value.Decimal();
    card = kGravisRow;
    cursorRow = kGravisRow;
  } else if (const auto at = environment.Find("BLASTER=")) {
    ValueReader value(environment, *at);
    // The letters have to be skipped because "A" and "D" are hex digits themselves: "A220" would
    // read as A220H. The fields are expected in the order A, I, D, as in "A220 I7 D1".
    value.Skip();  // "A"
    port = value.Hex();
    value.Skip();  // "I"
    irq = value.Decimal();
    value.Skip();  // "D"
    dma = value.Hex();
    card = static_cast<int>(CardType::kSbMono);
    cursorRow = static_cast<int>(CardType::kSbStereo);
  } else {
    return;
  }
  // Without the test, a port just below 200H would select row 0, since the division truncates
  // towards zero. Ports of 2A0H and above give row 10 or more, which Select ignores.
  if (port >= 0x200) Select(3, (port - 0x200) / 16);
  Select(1, dma);
  const auto irqRow = std::find(kIrqList.begin(), kIrqList.end(), irq);
  if (irqRow != kIrqList.end()) Select(2, static_cast<int>(irqRow - kIrqList.begin()));
  Select(0, card);
  cursor_ = Position(0, cursorRow);
}

std::uint8_t SetupMenu::AttributeAt(int position) const {
  return SelectedRow(ColumnOf(position)) == RowOf(position) ? kSelectedAttribute : kItemAttribute;
}

void SetupMenu::MoveCursor(int to, const Draw& draw) {
  // The old item is repainted while cursor_ still points at it, and gets its selected or plain
  // colour back.
  draw(cursor_, AttributeAt(cursor_));
  cursor_ = to;
  draw(cursor_, kCursorAttribute);
}

bool SetupMenu::Press(std::uint8_t key, const Draw& draw) {
  const int column = ColumnOf(cursor_);
  const int row = RowOf(cursor_);
  const int lastRow = RowsIn(column) - 1;
  switch (key) {
    case kKeyEnter:
      return true;
    case kKeyLeft:
      // Left into the card column below its last item lands on the last item.
      if (column > 0) MoveCursor(Position(column - 1, column == 1 ? std::min(row, 4) : row), draw);
      break;
    case kKeyRight:
      // The row needs no limit here, because the only shorter column is the leftmost one.
      if (column < kColumns - 1) MoveCursor(Position(column + 1, row), draw);
      break;
    case kKeyDown:
      MoveCursor(Position(column, row == lastRow ? 0 : row + 1), draw);
      break;
    case kKeyUp:
      MoveCursor(Position(column, row == 0 ? lastRow : row - 1), draw);
      break;
    case kKeySpace: {
      const int previous = Position(column, SelectedRow(column));
      selection_[static_cast<std::size_t>(column)] = row;
      // The old selection is drawn first: if it is the item under the cursor, the second draw has
      // to win. The item then shows the selected colour, not the cursor's, until the cursor moves.
      draw(previous, kItemAttribute);
      draw(cursor_, kSelectedAttribute);
      break;
    }
    default:
      break;
  }
  return false;
}

void SetupMenu::Fill(SoundConfig& config) const {
  const int card = SelectedRow(0);
  const int rateRow = SelectedRow(4);
  config.card = static_cast<std::uint8_t>(card);
  config.dmaChannel = static_cast<std::uint8_t>(SelectedRow(1));
  config.irqLine = kIrqList[static_cast<std::size_t>(SelectedRow(2))];
  config.basePort = static_cast<std::uint16_t>(0x200 + 16 * SelectedRow(3));
  // The GUS player always mixes at 44,100 Hz; the SB players go no higher than 22,000.
  if (card == kGravisRow) {
    config.outputRate = 44'100;
  } else {
    // Rows 0 to 8 give 6,000 to 22,000 in steps of 2,000. Row 9 would come out as 24,000, hence
    // its own case.
    config.outputRate = static_cast<std::uint16_t>(
        rateRow == kRateRowFor44100 ? 22'000 : (2 * rateRow + 6) * 1'000);
  }
}

}  // namespace tidemark::setup
