/*
 * Turns a comma-separated list of keys into strokes, and a stroke into the press and release
 * events that make it. Each list item is tried first as a single character, looked up in the
 * layout strings, and then as a key name. A bad item throws, so the caller gets either the whole
 * list or none of it.
 */
#include "platform/host/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <string>

namespace tidemark::platform::host {
namespace {

// US layout, make codes 0x02-0x35: the character of each key, plain and with shift
// (0 where a key types no character).
constexpr std::uint8_t kFirstCode = 0x02;
using std::string_view_literals::operator""sv;
// A character's index plus kFirstCode is its scan code, so the \0 fillers must stay. The sv suffix
// keeps the length past them; a plain C string would end at the first.
constexpr std::string_view kPlain = "1234567890-=\0\0qwertyuiop[]\0\0asdfghjkl;'`\0\\zxcvbnm,./"sv;
constexpr std::string_view kShifted =
    "!@#$%^&*()_+\0\0QWERTYUIOP{}\0\0ASDFGHJKL:\"~\0|ZXCVBNM<>?"sv;
static_assert(kPlain.size() == 0x36 - kFirstCode && kShifted.size() == kPlain.size());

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
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

KeyStroke ParseItem(std::string_view item, std::size_t number) {
  KeyStroke stroke;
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
  // The fillers would match otherwise: the first, at index 12, would come back as code 0x0E.
  if (c == '\0') return false;
  for (const bool shifted : {false, true}) {
    const std::string_view layout = shifted ? kShifted : kPlain;
    const std::size_t at = layout.find(c);
    // For example, 'A' is missing from kPlain and found at index 28 of kShifted, giving code 0x1E
    // with shift.
    if (at != std::string_view::npos) {
      stroke = {static_cast<std::uint8_t>(kFirstCode + at), false, shifted};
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
    // Without a further comma the count is huge and substr cuts it to the rest of the list. A
    // trailing comma leaves an empty last item, which ParseItem rejects.
    const std::string_view item = list.substr(start, comma - start);
    strokes.push_back(ParseItem(item, number));
    if (comma == std::string_view::npos) return strokes;
    start = comma + 1;
  }
}

std::vector<KeyEvent> StrokeEvents(const KeyStroke& stroke) {
  std::vector<KeyEvent> events;
  // Shift goes down before the key and up after it, so a shifted stroke makes four events and a
  // plain one two.
  if (stroke.shifted) events.push_back({kScanLeftShift, false, true});
  events.push_back({stroke.scanCode, stroke.extended, true});
  events.push_back({stroke.scanCode, stroke.extended, false});
  if (stroke.shifted) events.push_back({kScanLeftShift, false, false});
  return events;
}

}  // namespace tidemark::platform::host
