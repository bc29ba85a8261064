// Keys typed for the program by the host: the --keys list ("left,right,up,down,space,
// enter,esc" or single characters), each key as one stroke of a US-layout PC keyboard,
// and a stroke as the scan code set 1 events the keyboard controller takes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tidemark::platform::host {

// One key event: set 1 make code (release bit clear), the 0xE0 prefix for grey keys.
struct KeyEvent {
  std::uint8_t scanCode = 0;
  bool extended = false;
  bool pressed = false;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// One key typed: pressed and released, inside left shift when `shifted`.
struct KeyStroke {
  std::uint8_t scanCode = 0;
  bool extended = false;
  bool shifted = false;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

inline constexpr std::uint8_t kScanEscape = 0x01;
inline constexpr std::uint8_t kScanEnter = 0x1C;
inline constexpr std::uint8_t kScanLeftShift = 0x2A;

inline constexpr KeyStroke kEscapeStroke{kScanEscape, false, false};
inline constexpr KeyStroke kEnterStroke{kScanEnter, false, false};

// Parses a --keys list. Names are case-insensitive; a single character is taken as typed
// (so "K" is shift+k). Throws std::invalid_argument naming the first bad item.
std::vector<KeyStroke> ParseKeyScript(std::string_view list);

// The stroke of one printable ASCII character, or false when the keyboard has none.
bool StrokeForCharacter(char c, KeyStroke& stroke);

// The events of a stroke in the order a typist makes them.
std::vector<KeyEvent> StrokeEvents(const KeyStroke& stroke);

}  // namespace tidemark::platform::host
