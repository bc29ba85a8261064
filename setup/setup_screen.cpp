/*
 * Shows the sound menu in text mode and turns the user's keys into a SoundConfig. RunSetupScreen
 * draws everything once, then hands each key to SetupMenu, which redraws items through a callback
 * until a press ends the loop; only then is the config filled. CardSelectionKeys works out the
 * keystrokes for a card by pressing keys on its own copy of such a menu, so the two agree only if
 * both begin from the same presets.
 */
#include "setup/setup_screen.h"

#include <array>

#include "dosapi/calls.h"
#include "setup/text_record.h"

namespace tidemark::setup {
namespace {

constexpr std::array<TextRecord, 12> kHeader = {{
    {20, 1, 0x01, "VELMORA"},
    {29, 1, 0x03, "presents ivitation intro to the party"},
    {34, 2, 0x0F, "TIDEMARK III"},
    {23, 3, 0x03, "This is next intro written by"},
    {54, 3, 0x02, "MOLT"},
    {29, 5, 0x03, "Intro has long calculations"},
    {18, 8, 0x03, "To select sound card use arrow keys"},
    {49, 8, 0x0F, "LEFT RIGHT UP DOWN,"},
    {22, 9, 0x03, "to select"},
    {32, 9, 0x0F, "SPACE,"},
    {39, 9, 0x03, "to run intro, press"},
    {59, 9, 0xCF, "ENTER"},
}};

void VideoBios(platform::MachineInterface& m, std::uint16_t ax, std::uint16_t bx, std::uint16_t cx) {
  platform::Regs r;
  r.set_ax(ax);
  r.set_bx(bx);
  r.set_cx(cx);
  m.Int(0x10, r);
}

// DOS 07h; an extended key comes as 0 and then its scan code.
std::uint8_t ReadKey(platform::MachineInterface& m) {
  const std::uint8_t c = dosapi::ReadCharacter(m);
  return c != 0 ? c : dosapi::ReadCharacter(m);
}

void DrawMenu(TextWriter& text, const SetupMenu& menu) {
  for (const TextRecord& record : kHeader) text.Write(record);
  for (const TextRecord& title : MenuTitles()) text.Write(title);
  for (int column = 0; column < kColumns; ++column) {
    // Column 0 holds the five cards; the other columns have ten rows.
    for (int row = 0; row < (column == 0 ? 5 : 10); ++row) {
      const int position = Position(column, row);
      text.Write(MenuItem(position), menu.AttributeAt(position));
    }
  }
  // Drawn last, because the loop has already painted this item in its ordinary attribute.
  text.Write(MenuItem(menu.cursor()), kCursorAttribute);
}

}  // namespace

SetupMenu StartingMenu(platform::MachineInterface& m) {
  SetupMenu menu;
  menu.ApplyPresets(EnvironmentBlock::Read(m));
  return menu;
}

void RunSetupScreen(platform::MachineInterface& m, SoundConfig& config, std::uint16_t textSegment) {
  SetupMenu menu = StartingMenu(m);
  // The mode set has to come first: it also resets the cursor shape and the blink setting, which
  // the next two calls change.
  VideoBios(m, 0x0003, 0, 0);       // text mode 3, which clears the screen
  VideoBios(m, 0x0100, 0, 0x0100);  // cursor start line 1, end line 0: hidden
  VideoBios(m, 0x1003, 0x0001, 0);  // attribute bit 7 blinks
  TextWriter text(m, textSegment);
  DrawMenu(text, menu);
  const SetupMenu::Draw draw = [&](int position, std::uint8_t attribute) {
    text.Write(MenuItem(position), attribute);
  };
  while (!menu.Press(ReadKey(m), draw)) {
  }
  menu.Fill(config);
  VideoBios(m, 0x0100, 0, 0x090A);  // the cursor visible again, lines 9 to 10
}

std::optional<CardType> CardFromName(std::string_view name) {
  for (std::size_t i = 0; i < kCardNames.size(); ++i) {
    // The index becomes the enum value, so kCardNames must stay in CardType order.
    if (kCardNames[i] == name) return static_cast<CardType>(i);
  }
  return std::nullopt;
}

std::vector<std::string> CardSelectionKeys(SetupMenu menu, CardType card) {
  std::vector<std::string> keys;
  const SetupMenu::Draw nothing = [](int, std::uint8_t) {};
  // The copied menu decides which row each left press lands on, so the row is read only after
  // column 0 is reached.
  while (ColumnOf(menu.cursor()) > 0) {
    keys.emplace_back("left");
    menu.Press(kKeyLeft, nothing);
  }
  // The card column wraps round its five items: take the shorter way.
  const int down = (static_cast<int>(card) - RowOf(menu.cursor()) + 5) % 5;
  // From row 1 to card 4, down is (4 - 1 + 5) % 5 = 3, so two "up" keys are sent instead: 1, 0, 4.
  keys.insert(keys.end(), down <= 2 ? down : 5 - down, down <= 2 ? "down" : "up");
  keys.emplace_back("space");
  keys.emplace_back("enter");
  return keys;
}

}  // namespace tidemark::setup
