/*
 * Turns a comma-separated list into strokes, and a stroke into press and release events. Each item
 * goes through ParseItem, which tries a single character before the key names; a character's scan
 * code is simply its position in the layout tables. One bad item throws, so the caller gets no
 * partial list.
 */
#include "host/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/devices/us_layout.h"

namespace tidemark::platform::host {
namespace {

constexpr std::uint8_t kScanSpace = 0x39;

struct NamedKey {
  std::string_view name;
  KeyStroke stroke;
};
constexpr std::array<NamedKey, 7> kNamedKeys = {{
    {"left", {0x4B, true, false}},
    {"right", {0x4D, true, false}},
    {"up", {0x48, true, false}},
    {"down", {0x50, true, false}},
    {"space", {kScanSpace, false, false}},
    {"enter", kEnterStroke},
    {"esc", kEscapeStroke},
}};

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

KeyStroke ParseItem(std::string_view item, std::size_t number) {
  KeyStroke stroke;
  // Looked up before the name is lower-cased, so "K" keeps its shift.
  if (item.size() == 1 && StrokeForCharacter(item[0], stroke)) return stroke;
  const std::string name = Lower(item);
  for (const NamedKey& key : kNamedKeys) {
    if (key.name == name) return key.stroke;
  }
  throw std::invalid_argument("--keys: item " + std::to_string(number) + " \"" + std::string(item) +
                              "\" is not a key; use left, right, up, down, space, enter, esc "
                              "or a single character");
}

}  // namespace

bool StrokeForCharacter(char c, KeyStroke& stroke) {
  if (c == ' ') {
    stroke = {kScanSpace, false, false};
    return true;
  }
  // Only printable characters: the layout also holds Escape, Tab and Enter.
  if (c < 0x21 || c > 0x7E) return false;
  // The plain table is searched first, so shift is used only for characters that table lacks.
  for (const bool shifted : {false, true}) {
    const std::string_view keys(shifted ? kUsShifted : kUsPlain, kUsTypewriterKeys);
    const std::size_t at = keys.find(c);
    if (at != std::string_view::npos) {
      stroke = {static_cast<std::uint8_t>(at), false, shifted};
      return true;
    }
  }
  return false;
}

std::vector<KeyStroke> ParseKeyScript(std::string_view list) {
  std::vector<KeyStroke> strokes;
  if (list.empty()) return strokes;
  std::size_t start = 0;
  for (std::size_t number = 1;; ++number) {
    const std::size_t comma = list.find(',', start);
    // On the last item comma is npos, so the length is far larger than what remains and substr
    // cuts it at the end of the list.
    const std::string_view item = list.substr(start, comma - start);
    strokes.push_back(ParseItem(item, number));
    if (comma == std::string_view::npos) return strokes;
    // After a trailing comma start equals the list's size: "left," yields an empty second item,
    // which ParseItem refuses.
    start = comma + 1;
  }
}

std::vector<KeyEvent> StrokeEvents(const KeyStroke& stroke) {
  std::vector<KeyEvent> events;
  // "K" makes four events (shift down, key down, key up, shift up), "k" only the middle two.
  if (stroke.shifted) events.push_back({kScanLeftShift, false, true});
  events.push_back({stroke.scanCode, stroke.extended, true});
  events.push_back({stroke.scanCode, stroke.extended, false});
  if (stroke.shifted) events.push_back({kScanLeftShift, false, false});
  return events;
}

}  // namespace tidemark::platform::host
