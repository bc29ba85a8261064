/*
 * Checks the mapping of code page 437 bytes to Unicode at sample points and the conversion of
 * console output to UTF-8 text. The converter keeps state between writes, since a line feed and
 * the carriage return after it become one newline even when they arrive in separate calls.
 */
#include "platform/devices/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemark::platform {
namespace {

TEST(Cp437, ScreenCharacters) {
  const std::pair<std::uint8_t, char32_t> cases[] = {
      {0x00, 0x0000}, {0x01, 0x263A}, {0x10, 0x25BA}, {0x1F, 0x25BC}, {'A', 'A'},
      {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9E, 0x20A7}, {0xB0, 0x2591}, {0xC4, 0x2500},
      {0xDB, 0x2588}, {0xDC, 0x2584}, {0xDD, 0x258C}, {0xDE, 0x2590}, {0xDF, 0x2580},
      {0xE1, 0x00DF}, {0xE6, 0x00B5}, {0xFE, 0x25A0}, {0xFF, 0x00A0}};
  for (const auto& [code, unicode] : cases) {
    EXPECT_EQ(Cp437ToUnicode(code), unicode) << int{code};
  }
}

TEST(Cp437, ConsoleTextPairsLineFeedAndCarriageReturn) {
  const struct {
    std::vector<std::vector<std::uint8_t>> writes;
    std::string text;
  } cases[] = {
      {{{'a', 0x0A, 0x0D, 'b'}}, "a\nb"},
      {{{'a', 0x0A}, {0x0D, 'b'}}, "a\nb"},  // pair split across writes
      {{{0x0A, 0x0A, 0x0D}}, "\n\n"},
      {{{0x0D, 0x0A}}, "\r\n"},  // CR LF is not the pair
      {{{'!', 0x07, 0x0A, 0x0D}}, "!\a\n"},
      {{{0xDB, 0xDC}}, "\xE2\x96\x88\xE2\x96\x84"},
      {{{0x82, 0x01}}, "\xC3\xA9\xE2\x98\xBA"},
  };
  for (const auto& c : cases) {
    ConsoleText console;
    std::string out;
    // The pieces are joined before the comparison, so a case fixes the whole text but not which
    // call delivers each part.
    for (const auto& w : c.writes) out += console.Convert(w);
    EXPECT_EQ(out, c.text);
  }
}

}  // namespace
}  // namespace tidemark::platform
