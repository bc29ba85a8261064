/*
 * Turns pages of text into one marked byte stream, refusing a bad page with an exception that
 * names it. CheckLines reads a page's plain lines before they are encoded, while CheckTiming walks
 * encoded bytes from the page's recorded start, so it runs only once the whole stream with its end
 * marks is in place.
 */
#include "tools/page_text.h"

#include <stdexcept>

#include "part3/text_pages.h"
#include "tools/glyph_art.h"

namespace tidemark::tools {
namespace {

constexpr std::size_t kMaxLineLength = 15;
constexpr std::size_t kMaxLines = 10;
constexpr int kEmptyPagesAtEnd = 2;

// `page` counts from 0 and the message from 1, so index 0 is reported as page 1.
void Refuse(std::size_t page, const std::string& problem) {
  throw std::invalid_argument("page text, page " + std::to_string(page + 1) + ": " + problem);
}

void CheckLines(std::size_t index, const TextPage& page) {
  if (page.size() > kMaxLines) Refuse(index, "more than 10 lines");
  for (const std::string& line : page) {
    if (line.size() > kMaxLineLength) Refuse(index, "line \"" + line + "\" is longer than 15");
    for (const char c : line) {
      if (c != ' ' && kGlyphCharacters.find(c) == std::string_view::npos) {
        Refuse(index, std::string("'") + c + "' has no glyph");
      }
    }
  }
}

// Checked on the encoded page as the program walks it. A page that vanishes in time has
// also brought its last character to rest before vanishing: both take t >= 54 + its index.
void CheckTiming(std::size_t index, const std::vector<std::uint8_t>& text, std::size_t at) {
  const std::int32_t time = part3::PageTime(text, at);
  // Equal times pass; only a longer vanishing is refused.
  if (part3::VanishTicks(text, at) > time) {
    Refuse(index, "its characters need longer to vanish than its page time");
  }
}

}  // namespace

std::vector<std::uint8_t> EncodePageText(const std::vector<TextPage>& pages) {
  std::vector<std::uint8_t> text;
  std::vector<std::size_t> starts;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    CheckLines(p, pages[p]);
    starts.push_back(text.size());
    for (std::size_t l = 0; l < pages[p].size(); ++l) {
      // The mark goes between lines, so the last line has none: {"AB", "", "C"} becomes A B 0 0 C
      // 1, and a page without lines is a single 1.
      if (l > 0) text.push_back(part3::kLineEnd);
      text.insert(text.end(), pages[p][l].begin(), pages[p][l].end());
    }
    text.push_back(part3::kPageEnd);
  }
  for (int i = 0; i < kEmptyPagesAtEnd; ++i) text.push_back(part3::kPageEnd);
  text.push_back(part3::kTextEnd);
  for (std::size_t p = 0; p < pages.size(); ++p) CheckTiming(p, text, starts[p]);
  return text;
}

std::vector<std::uint8_t> MakePageText() {
  return EncodePageText(InvitationPages());
}

}  // namespace tidemark::tools
