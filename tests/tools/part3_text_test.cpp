/*
 * Checks the embedded font and page text of part 3 in two ways: byte for byte against a fresh run
 * of their generators, and against the layout constants that describe them. The last test gives
 * the page encoder texts it must refuse and examines the exception's message. When a generator's
 * output changes, the embedded data has to be made again or the equality tests fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <vector>

#include "data/assets.h"
#include "part3/glyph_font.h"
#include "part3/text_pages.h"
#include "tools/glyph_art.h"
#include "tools/page_text.h"

namespace tidemark {
namespace {

TEST(GlyphFont, EmbeddedBytesAreWhatTheGeneratorMakes) {
  const std::vector<std::uint8_t> made = tools::MakeGlyphFont();
  ASSERT_EQ(made.size(), part3::kFontBytes);
  EXPECT_TRUE(
      std::equal(made.begin(), made.end(), data::kGlyphFont.begin(), data::kGlyphFont.end()));
}

TEST(GlyphFont, OffsetsPointAtOwnGlyphsOrTheDigitZeroAndOnlyTheNineShadesAreUsed) {
  const auto& font = data::kGlyphFont;
  ASSERT_EQ(font.size(), part3::kFontBytes);
  std::set<std::size_t> glyphs;
  for (int code = part3::kFirstCode; code <= part3::kLastCode; ++code) {
    // The font opens with a two-byte offset per code, low byte first: the code three after
    // kFirstCode has its entry in bytes 6 and 7.
    const std::size_t at = static_cast<std::size_t>(code - part3::kFirstCode) * 2;
    const std::size_t offset = font[at] | (std::size_t{font[at + 1]} << 8);
    const std::size_t own = tools::kGlyphCharacters.find(static_cast<char>(code));
    // A code without a glyph of its own must share glyph 0, so its offset still leads to a whole
    // glyph.
    const std::size_t glyph = own == std::string_view::npos ? 0 : own;
    EXPECT_EQ(offset, part3::kGlyphOffsetBytes + glyph * part3::kGlyphBytes) << code;
    glyphs.insert(offset);
  }
  // The set drops repeats, so the count matches only if every glyph is reached by some code.
  EXPECT_EQ(glyphs.size(), part3::kGlyphCount);
  const std::set<std::uint8_t> allowed = {0, 3, 11, 87, 89, 92, 96, 98, 101, 105};
  for (std::size_t i = part3::kGlyphOffsetBytes; i < font.size(); ++i) {
    ASSERT_TRUE(allowed.count(font[i])) << "byte " << i << " is " << int(font[i]);
  }
  for (std::size_t g = 0; g < part3::kGlyphCount; ++g) {
    const auto* glyph = font.data() + part3::kGlyphOffsetBytes + g * part3::kGlyphBytes;
    EXPECT_GT(std::count_if(glyph, glyph + part3::kGlyphBytes, [](std::uint8_t b) { return b; }), 4)
        << "glyph " << g << " is (almost) empty";
  }
}

TEST(PageText, EmbeddedBytesAreWhatTheGeneratorMakes) {
  const std::vector<std::uint8_t> made = tools::MakePageText();
  EXPECT_TRUE(std::equal(made.begin(), made.end(), data::kPageText.begin(), data::kPageText.end()));
}

TEST(PageText, ThirtyThreePagesThenTwoEmptyOnesAndTheEndMarkerUsingEveryGlyph) {
  const auto& text = data::kPageText;
  // Guards the indices below: size() is unsigned, and size() - 3 would wrap to a huge index on a
  // shorter text.
  ASSERT_GE(text.size(), 4u);
  EXPECT_EQ(text[text.size() - 1], part3::kTextEnd);
  EXPECT_EQ(text[text.size() - 2], part3::kPageEnd);
  EXPECT_EQ(text[text.size() - 3], part3::kPageEnd);
  // 33 pages and 2 empty ones end 35 times.
  EXPECT_EQ(std::count(text.begin(), text.end(), part3::kPageEnd), 35);
  EXPECT_EQ(std::count(text.begin(), text.end(), part3::kTextEnd), 1);
  std::set<char> used;
  for (const std::uint8_t b : text) {
    if (b > part3::kTextEnd && b != ' ') used.insert(static_cast<char>(b));
  }
  // Equality works both ways: a glyph no page uses fails, and so does a character that has no
  // glyph.
  EXPECT_EQ(used, std::set<char>(tools::kGlyphCharacters.begin(), tools::kGlyphCharacters.end()));
}

TEST(PageText, TheEncoderRefusesWhatTheLayoutOrTheTimingCannotTake) {
  // Exactly 15 letters, the longest line allowed, so the two timing cases break no layout rule.
  const std::string full = "ABCDEFGHIJKLMNO";
  const struct {
    tools::TextPage page;
    const char* problem;
  } cases[] = {
      {{"SIXTEEN LETTERS!"}, "longer than 15"},
      {{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"}, "more than 10 lines"},
      {{"LOWER case"}, "has no glyph"},
      // 200 ticks of page time, but 122 characters need 234 to vanish.
      {{"AB", full, full, full, full, full, full, full, full}, "longer to vanish"},
      // 97 characters vanish at tick 200 exactly; 98 need 202.
      {{"AB", full, full, full, full, full, full, "ABCDEF"}, "longer to vanish"},
  };
  for (const auto& c : cases) {
    try {
      // The bad page comes second, so the message has to name the right page, counting from 1.
      tools::EncodePageText({{"FINE PAGE"}, c.page});
      ADD_FAILURE() << "accepted: " << c.problem;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("page 2"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace tidemark
