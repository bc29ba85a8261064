// Code page 437, the PC's character set: each byte's Unicode character as the screen shows
// it, and the console's byte stream turned into UTF-8 text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tidemark::platform {

// The character the display shows for `code` (0x01-0x1F and 0x7F as their glyphs, 0x00 as
// U+0000, which fonts leave blank).
char32_t Cp437ToUnicode(std::uint8_t code);

// Appends `c` to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// Console bytes to UTF-8. The console acts on BEL, BS, TAB, LF and CR as a teletype does;
// the pair LF CR (the program's line break) becomes one newline, a lone LF a newline, a
// lone CR a carriage return. Other bytes become their screen characters. The converter
// remembers a trailing LF, so a pair split across two writes still gives one newline.
class ConsoleText {
 public:
  std::string Convert(std::span<const std::uint8_t> bytes);

 private:
  bool after_lf_ = false;
};

}  // namespace tidemark::platform
