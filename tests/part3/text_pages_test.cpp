#include "part3/text_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "data/assets.h"

namespace tidemark::part3 {
namespace {

constexpr std::uint8_t kMark = 200;

// Every character shares one glyph with a single pixel at its centre (9, 8), and its top
// row numbered 1..18 so a scaled glyph shows which columns it took.
std::vector<std::uint8_t> MarkerFont() {
  std::vector<std::uint8_t> font(kFontBytes, 0);
  for (std::size_t c = 0; c < kGlyphOffsetBytes / 2; ++c) {
    font[2 * c] = static_cast<std::uint8_t>(kGlyphOffsetBytes);
    font[2 * c + 1] = static_cast<std::uint8_t>(kGlyphOffsetBytes >> 8);
  }
  for (int x = 0; x < kGlyphWidth; ++x)
    font[kGlyphOffsetBytes + x] = static_cast<std::uint8_t>(x + 1);
  font[kGlyphOffsetBytes + 8 * kGlyphWidth + 9] = kMark;
  return font;
}

std::vector<std::uint8_t> Text(const std::string& s) {
  std::vector<std::uint8_t> t;
  for (const char c : s)
    t.push_back(c == '|' ? kLineEnd : c == '#' ? kPageEnd : static_cast<std::uint8_t>(c));
  t.push_back(kTextEnd);
  return t;
}

struct Fixture {
  explicit Fixture(const std::string& s) : text(Text(s)), pages(text, font) {}
  Frame frame() { return Frame(buffer); }
  // Centres of the characters drawn at size 16, in reading order.
  std::vector<std::pair<int, int>> Marks() const {
    std::vector<std::pair<int, int>> marks;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (buffer[y * 320 + x] == kMark) marks.emplace_back(x, y);
      }
    }
    return marks;
  }
  int Drawn() const {
    return static_cast<int>(
        std::count_if(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b != 0; }));
  }
  void Clear() { buffer.fill(0); }

  std::vector<std::uint8_t> font = MarkerFont();
  std::vector<std::uint8_t> text;
  TextPages pages;
  std::array<std::uint8_t, Frame::extent> buffer{};
};

TEST(PageTime, SixtyFourTicksPerCharacterOfTheFirstLineAtLeast200) {
  const struct {
    const char* text;
    std::int32_t time;
  } cases[] = {{"SEVENCH|A", 448},
               {"ABC|LONGER LINE", 200},
               {"|ABCDEFGH", 200},
               {"#", 200},
               {"FIFTEEN CHARSXX", 960}};
  for (const auto& c : cases) EXPECT_EQ(PageTime(Text(c.text), 0), c.time) << c.text;
}

TEST(TextPages, APageOfSevenTurnsToVanishingOnceMoreThan448TicksHavePassed) {
  Fixture f("SEVENCH#");
  f.pages.DrawTextPage(1000, f.frame());
  f.pages.DrawTextPage(1448, f.frame());
  EXPECT_EQ(f.pages.PagePhase, 0);
  f.pages.DrawTextPage(1449, f.frame());
  EXPECT_EQ(f.pages.PagePhase, 1);
  EXPECT_EQ(f.pages.PageStart, 1449u);
}

TEST(TextPages, NothingAtTZeroThenTheFirstCharacterAtSizeOne) {
  Fixture f("AB#");
  f.pages.DrawTextPage(500, f.frame());
  EXPECT_EQ(f.Drawn(), 0);
  f.pages.DrawTextPage(501, f.frame());  // t = (3 * 1) >> 2 = 0
  EXPECT_EQ(f.Drawn(), 0);
  f.pages.DrawTextPage(502, f.frame());  // t = 1
  // Width 3, height 1, from the top row's columns 0, 6 and 12, left of the first centre.
  const int cx = ((307 - 36) >> 1) + 31;
  const int cy = 179 >> 1;
  ASSERT_EQ(f.Drawn(), 3);
  EXPECT_EQ(f.buffer[cy * 320 + cx - 1], 1);
  EXPECT_EQ(f.buffer[cy * 320 + cx], 7);  // column 6 of the top row
  EXPECT_EQ(f.buffer[cy * 320 + cx + 1], 13);
}

TEST(TextPages, FifteenCharacterLinesCentreFrom49To301AndTenLinesStartOnRow13) {
  std::string page;
  for (int line = 0; line < 10; ++line) page += std::string(line ? "|" : "") + "ABCDEFGHIJKLMNO";
  Fixture f(page + "#");
  f.pages.DrawTextPage(1, f.frame());
  f.Clear();
  f.pages.DrawTextPage(1 + 400, f.frame());  // t = 300, every character at rest
  const auto marks = f.Marks();
  ASSERT_EQ(marks.size(), 150u);
  EXPECT_EQ(marks.front(), std::make_pair(49, 13));
  EXPECT_EQ(marks[14], std::make_pair(301, 13));
  EXPECT_EQ(marks.back(), std::make_pair(301, 13 + 9 * 16));
}

TEST(TextPages, AnEmptyLineLeavesSixteenRowsAndDoesNotAdvanceTheCountdown) {
  Fixture f("A||B#");
  f.pages.DrawTextPage(1, f.frame());
  // t = 2: the first character at size 2, the second at size 1 (not yet at rest).
  f.pages.DrawTextPage(1 + 3, f.frame());
  EXPECT_EQ(f.Drawn(), 5 + 3);  // size 2 takes the top row and row 8 (the mark)
  f.Clear();
  f.pages.DrawTextPage(1 + 200, f.frame());
  const auto marks = f.Marks();
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].second, (179 - 17 * 2) >> 1);
  EXPECT_EQ(marks[1].second, marks[0].second + 32);
}

TEST(TextPages, AnEmptyPageAppearsFor200TicksAndMovesOnInItsFirstVanishingFrame) {
  Fixture f("#A#");
  EXPECT_FALSE(f.pages.DrawTextPage(10, f.frame()));
  EXPECT_FALSE(f.pages.DrawTextPage(210, f.frame()));
  EXPECT_EQ(f.pages.PageCursor, 0u);
  EXPECT_TRUE(f.pages.DrawTextPage(211, f.frame()));
  EXPECT_EQ(f.pages.PageCursor, 1u);
  EXPECT_EQ(f.pages.PagePhase, 0);
  EXPECT_EQ(f.pages.PageStart, 211u);
  EXPECT_EQ(f.Drawn(), 0);
}

TEST(TextPages, AfterTheEndMarkerTheFirstPageStartsAgainWithAFreshCountdown) {
  Fixture f("AB#");  // one page, then the end marker as an empty page
  std::uint32_t tick = 1;
  int turns = 0;
  for (; turns < 2 && tick < 5000; ++tick) turns += f.pages.DrawTextPage(tick, f.frame());
  ASSERT_EQ(turns, 2);
  EXPECT_EQ(f.pages.PageCursor, 0u);
  EXPECT_EQ(f.pages.PagePhase, 0);
  f.Clear();
  f.pages.DrawTextPage(tick, f.frame());  // t = 0 again: nothing shown
  EXPECT_EQ(f.Drawn(), 0);
}

TEST(TextPages, VanishTicksIsWhenTheEmbeddedPagesDrawNothingAnyMore) {
  const std::vector<std::uint8_t> font(data::kGlyphFont.begin(), data::kGlyphFont.end());
  std::array<std::uint8_t, Frame::extent> buffer{};
  std::size_t page = 0;
  int pages = 0;
  do {
    TextPages text(data::kPageText, font);
    text.PageCursor = page;
    text.PagePhase = 1;
    text.PageStart = 1000;
    const std::int32_t vanish = VanishTicks(data::kPageText, page);
    EXPECT_LE(vanish, PageTime(data::kPageText, page)) << "page at " << page;
    // One frame before: something still shows; at VanishTicks: the page turns.
    const auto at = 1000 + static_cast<std::uint32_t>(vanish);
    if (vanish > 0) {
      EXPECT_FALSE(text.DrawTextPage(at - 1, Frame(buffer)));
    }
    EXPECT_TRUE(text.DrawTextPage(at, Frame(buffer)));
    page = PageAfter(data::kPageText, page);
    ++pages;
  } while (page != 0);
  EXPECT_EQ(pages, 36);
}

TEST(DrawGlyph, SizeSixteenIsTheGlyphAsItStandsAndOffFramePixelsAreLeftOut) {
  Fixture f("A#");
  f.pages.DrawGlyph(f.frame(), 'A', 100, 50, 16);
  EXPECT_EQ(f.Drawn(), 19);
  for (int x = 0; x < 18; ++x) EXPECT_EQ(f.buffer[42 * 320 + 91 + x], x + 1);
  EXPECT_EQ(f.buffer[50 * 320 + 100], kMark);
  f.Clear();
  f.pages.DrawGlyph(f.frame(), 'A', 3, 5, 16);  // top row above the frame, left part off
  EXPECT_EQ(f.Drawn(), 1);
  EXPECT_EQ(f.buffer[5 * 320 + 3], kMark);
}

TEST(DrawGlyph, EverySizeTakesItsColumnsAndRowsByTheEightEightSteps) {
  const TextPages pages(data::kPageText, data::kGlyphFont);
  const std::uint8_t character = 'M';
  const std::size_t at = static_cast<std::size_t>(character - kFirstCode) * 2;
  const std::uint8_t* glyph =
      data::kGlyphFont.data() + (data::kGlyphFont[at] | (data::kGlyphFont[at + 1] << 8));
  // Once inside the frame, once over its top left corner; twice, so a glyph made on the
  // first use is drawn the same the second time.
  for (const auto& [cx, cy] : {std::pair{150, 90}, {4, 3}, {150, 90}, {4, 3}}) {
    for (int size = 1; size <= 35; ++size) {
      std::vector<std::uint8_t> frame(65'536, 7);
      std::vector<std::uint8_t> expected = frame;
      pages.DrawGlyph(Frame(frame.data(), Frame::extent), character, cx, cy, size);
      const int w = size + 2;
      const int xStep = 4608 / w;
      const int yStep = 4096 / size;
      for (int j = 0; j < size; ++j) {
        for (int i = 0; i < w; ++i) {
          const int x = cx - (w >> 1) + i;
          const int y = cy - (size >> 1) + j;
          const std::uint8_t pixel = glyph[((j * yStep) >> 8) * 18 + ((i * xStep) >> 8)];
          if (x >= 0 && y >= 0 && pixel != 0)
            expected[static_cast<std::size_t>(y * 320 + x)] = pixel;
        }
      }
      EXPECT_EQ(frame, expected) << "size " << size << " at " << cx << "," << cy;
    }
  }
}

// What FirstTextPass works out, against the pages drawn tick by tick: the real text, and
// a short one with a page of blanks (nothing to vanish) and a one-page text.
TEST(FirstTextPass, MatchesThePagesDrawnOneFrameATick) {
  const std::vector<std::uint8_t> real(data::kPageText.begin(), data::kPageText.end());
  const std::vector<std::vector<std::uint8_t>> texts = {real, Text("AB|C#   #LONGER LINE"),
                                                        Text("ONE")};
  for (const auto& text : texts) {
    const std::vector<std::uint8_t> font = MarkerFont();
    TextPages pages(text, font);
    std::array<std::uint8_t, Frame::extent> buffer{};
    const TextPass pass = FirstTextPass(text);
    std::uint32_t back = 0;
    std::uint32_t end = 0;
    bool turned = false;
    for (std::uint32_t tick = 0; end == 0 && tick < 100'000; ++tick) {
      buffer.fill(0);
      const bool turn = pages.DrawTextPage(tick, Frame(buffer));
      if (turn) turned = true;
      if (turn && back == 0 && pages.PageCursor == 0) back = tick;
      if (back != 0 && pages.PageCursor == 0 && pages.PagePhase == 1) end = tick;
    }
    ASSERT_TRUE(turned);
    EXPECT_EQ(pass.firstPageBack, back) << text.size() << " bytes";
    EXPECT_EQ(pass.end, end) << text.size() << " bytes";
  }
}

}  // namespace
}  // namespace tidemark::part3
