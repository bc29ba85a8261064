/*
 * Checks the path from typed key text to PC keyboard events, and that separate key tables agree. A
 * comma-separated list goes through ParseKeyScript to KeyStroke values of scan code, extended flag
 * and shift flag, and StrokeEvents then turns a stroke into presses and releases. Valid and
 * invalid lists are table-driven, so a new case is one more row. The later tests take the SDL
 * window map as the common reference, comparing it first with the script's characters and then
 * with the browser's key codes.
 */
#include "host/key_script.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "host/sdl/sdl_keymap.h"

namespace tidemark::platform::host {
namespace {

// One list item and the stroke it must give. The stroke's braces hold scan code, extended,
// shifted, so {0x25, false, true} is K with Shift held.
struct ValidItem {
  const char* item;
  KeyStroke stroke;
};

class KeyScriptValid : public ::testing::TestWithParam<ValidItem> {};

TEST_P(KeyScriptValid, ParsesToItsStroke) {
  const std::vector<KeyStroke> strokes = ParseKeyScript(GetParam().item);
  // The size check has to be fatal, because strokes[0] on an empty vector would be undefined.
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(strokes[0], GetParam().stroke);
}

// Shifted pairs such as 3 and # share a scan code and differ only in the last flag. A
// one-character item is looked up as a character, so case matters there, while longer names such
// as ESC ignore it.
INSTANTIATE_TEST_SUITE_P(
    Items, KeyScriptValid,
    ::testing::Values(ValidItem{"left", {0x4B, true, false}},
                      ValidItem{"right", {0x4D, true, false}}, ValidItem{"up", {0x48, true, false}},
                      ValidItem{"down", {0x50, true, false}},
                      ValidItem{"space", {0x39, false, false}},
                      ValidItem{"enter", {0x1C, false, false}},
                      ValidItem{"esc", {0x01, false, false}},
                      ValidItem{"ESC", {0x01, false, false}},  // names ignore case
                      ValidItem{"Enter", {0x1C, false, false}},
                      ValidItem{"k", {0x25, false, false}},  // a character keeps its case
                      ValidItem{"K", {0x25, false, true}}, ValidItem{"a", {0x1E, false, false}},
                      ValidItem{"3", {0x04, false, false}}, ValidItem{"#", {0x04, false, true}},
                      ValidItem{"0", {0x0B, false, false}}, ValidItem{" ", {0x39, false, false}},
                      ValidItem{"/", {0x35, false, false}}, ValidItem{"?", {0x35, false, true}},
                      ValidItem{"\\", {0x2B, false, false}}, ValidItem{"|", {0x2B, false, true}},
                      ValidItem{"`", {0x29, false, false}}, ValidItem{"~", {0x29, false, true}},
                      ValidItem{"z", {0x2C, false, false}}, ValidItem{"=", {0x0D, false, false}}));

TEST(KeyScript, KeepsTheOrderOfTheList) {
  EXPECT_EQ(ParseKeyScript("down,down,K,enter"),
            (std::vector<KeyStroke>{
                {0x50, true, false}, {0x50, true, false}, {0x25, false, true}, kEnterStroke}));
  // Empty text is a valid list of no keys, whereas a lone comma is an error because it has an
  // empty first item.
  EXPECT_TRUE(ParseKeyScript("").empty());
}

struct InvalidList {
  const char* list;
  // Items count from 1, and an empty item is still counted: in "a,,b" the bad one is item 2.
  const char* named;  // how the message names the bad item
};

class KeyScriptInvalid : public ::testing::TestWithParam<InvalidList> {};

TEST_P(KeyScriptInvalid, NamesTheBadItem) {
  try {
    ParseKeyScript(GetParam().list);
    // Reached only if the parser accepted the list. An exception of another type gets past the
    // catch, and the test fails on that too.
    FAIL() << "accepted " << GetParam().list;
  } catch (const std::invalid_argument& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr(GetParam().named));
    EXPECT_THAT(e.what(), ::testing::HasSubstr("--keys"));
  }
}

// A trailing comma opens one more empty item, so "a,b," fails at item 3. Spaces do not separate
// items: "left right" is one unknown name.
INSTANTIATE_TEST_SUITE_P(Lists, KeyScriptInvalid,
                         ::testing::Values(InvalidList{"foo", "item 1 \"foo\""},
                                           InvalidList{"enter,entr", "item 2 \"entr\""},
                                           InvalidList{"a,,b", "item 2 \"\""},
                                           InvalidList{"a,b,", "item 3 \"\""},
                                           InvalidList{",", "item 1 \"\""},
                                           InvalidList{"\xC3\xA9", "item 1"},  // UTF-8 e-acute
                                           InvalidList{"\t", "item 1"},
                                           InvalidList{"left right", "item 1 \"left right\""}));

// Shift must go down before the key and come up after it, or the program would read the unshifted
// character. In each event the last flag is true for a press and false for a release.
TEST(KeyScript, ShiftedStrokeIsWrappedInLeftShift) {
  EXPECT_EQ(
      StrokeEvents({0x25, false, true}),
      (std::vector<KeyEvent>{
          {0x2A, false, true}, {0x25, false, true}, {0x25, false, false}, {0x2A, false, false}}));
  EXPECT_EQ(StrokeEvents({0x4B, true, false}),
            (std::vector<KeyEvent>{{0x4B, true, true}, {0x4B, true, false}}));
}

// Two tables written apart: the characters of the typed script and the host's key map must
// agree on where every key sits.
TEST(KeyScript, CharactersSitOnTheKeysTheWindowMapsToThem) {
  // Just the characters typed without Shift, so the stroke found must not ask for it either.
  for (const char c : std::string("abcdefghijklmnopqrstuvwxyz0123456789-=[];'`\\,./ ")) {
    KeyStroke stroke;
    ASSERT_TRUE(StrokeForCharacter(c, stroke)) << c;
    EXPECT_FALSE(stroke.shifted) << c;
    // SDL looks keys up by name, and the space bar's name is the word Space, not the character
    // itself.
    const std::string name =
        c == ' ' ? "Space" : std::string(1, static_cast<char>(std::toupper(c)));
    const SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
    ASSERT_NE(scancode, SDL_SCANCODE_UNKNOWN) << name;
    const auto key = PcKeyFor(scancode);
    ASSERT_TRUE(key.has_value()) << name;
    EXPECT_EQ(key->scanCode, stroke.scanCode) << name;
    EXPECT_FALSE(key->extended) << name;
  }
}

// The page names keys by KeyboardEvent.code; both hosts read one table, so each code
// must land where the window host puts the same key.
TEST(KeyMap, BrowserCodesNameTheKeysTheWindowMapsToThem) {
  const struct {
    const char* code;
    SDL_Scancode sdl;
  } kCases[] = {
      {"KeyA", SDL_SCANCODE_A},          {"KeyZ", SDL_SCANCODE_Z},
      {"Digit0", SDL_SCANCODE_0},        {"Digit1", SDL_SCANCODE_1},
      {"Enter", SDL_SCANCODE_RETURN},    {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
      {"Escape", SDL_SCANCODE_ESCAPE},   {"Space", SDL_SCANCODE_SPACE},
      {"ArrowLeft", SDL_SCANCODE_LEFT},  {"ArrowRight", SDL_SCANCODE_RIGHT},
      {"ArrowUp", SDL_SCANCODE_UP},      {"ArrowDown", SDL_SCANCODE_DOWN},
      {"Numpad4", SDL_SCANCODE_KP_4},    {"ShiftLeft", SDL_SCANCODE_LSHIFT},
      {"AltRight", SDL_SCANCODE_RALT},   {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
      {"Quote", SDL_SCANCODE_APOSTROPHE}, {"Backquote", SDL_SCANCODE_GRAVE},
      {"F11", SDL_SCANCODE_F11},         {"Delete", SDL_SCANCODE_DELETE},
  };
  for (const auto& c : kCases) {
    const auto web = PcKeyForCode(c.code);
    const auto window = PcKeyFor(c.sdl);
    ASSERT_TRUE(web.has_value()) << c.code;
    ASSERT_TRUE(window.has_value()) << c.code;
    EXPECT_EQ(web->scanCode, window->scanCode) << c.code;
    EXPECT_EQ(web->extended, window->extended) << c.code;
  }
  // Keys a PC keyboard lacks, and names no browser sends, reach nothing.
  for (const char* code : {"MetaLeft", "ContextMenu", "", "keya", "Unidentified"}) {
    // Codes match with their exact case: "keya" finds nothing although "KeyA" is mapped.
    EXPECT_FALSE(PcKeyForCode(code).has_value()) << code;
  }
}

// The extended flag is all that separates two keys with one scan code. Left and keypad 4 share a
// code with the arrow extended, but for the Enter pair it is the keypad key that is extended.
TEST(KeyMap, GreyKeysAreExtendedAndKeypadTwinsAreNot) {
  EXPECT_TRUE(PcKeyFor(SDL_SCANCODE_LEFT)->extended);
  EXPECT_EQ(PcKeyFor(SDL_SCANCODE_LEFT)->scanCode, PcKeyFor(SDL_SCANCODE_KP_4)->scanCode);
  EXPECT_FALSE(PcKeyFor(SDL_SCANCODE_KP_4)->extended);
  EXPECT_TRUE(PcKeyFor(SDL_SCANCODE_KP_ENTER)->extended);
  EXPECT_EQ(PcKeyFor(SDL_SCANCODE_KP_ENTER)->scanCode, PcKeyFor(SDL_SCANCODE_RETURN)->scanCode);
  EXPECT_FALSE(PcKeyFor(SDL_SCANCODE_RETURN)->extended);
  EXPECT_FALSE(PcKeyFor(SDL_SCANCODE_APPLICATION).has_value());
}

}  // namespace
}  // namespace tidemark::platform::host
