#include "tools/end_screen_art.h"

#include <array>
#include <stdexcept>
#include <string>

namespace tidemark::tools {
namespace {

constexpr std::uint8_t kFull = 0xDB;
constexpr std::uint8_t kLowerHalf = 0xDC;
constexpr std::uint8_t kUpperHalf = 0xDF;
constexpr std::uint8_t kLeftHalf = 0xDD;
constexpr std::uint8_t kRightHalf = 0xDE;

constexpr int kGlyphHeight = 6;
constexpr int kLeftMargin = 2;

using Glyph = std::array<const char*, kGlyphHeight>;

// Each glyph pixel becomes two columns by two lines of block characters; letters are
// separated by one blank column, so the name fits well inside 80 columns.
constexpr std::array<Glyph, 7> kLetters = {{
    {"X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."},  // V
    {"XXXX", "X...", "XXX.", "X...", "X...", "XXXX"},        // E
    {"X...", "X...", "X...", "X...", "X...", "XXXX"},        // L
    {"X...X", "XX.XX", "X.X.X", "X...X", "X...X", "X...X"},  // M
    {".XX.", "X..X", "X..X", "X..X", "X..X", ".XX."},        // O
    {"XXX.", "X..X", "XXX.", "X.X.", "X..X", "X..X"},        // R
    {".XX.", "X..X", "X..X", "XXXX", "X..X", "X..X"},        // A
}};

// The name as one bitmap of pixel columns; a ' ' column is the gap between letters.
struct Bitmap {
  std::string rows[kGlyphHeight];

  Bitmap() {
    for (std::size_t l = 0; l < kLetters.size(); ++l) {
      if (l > 0) {
        for (auto& row : rows) row.push_back(' ');
      }
      for (int y = 0; y < kGlyphHeight; ++y) rows[y] += kLetters[l][y];
    }
  }
  int width() const { return static_cast<int>(rows[0].size()); }
  bool IsGap(int x) const { return rows[0][x] == ' '; }
  bool At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= kGlyphHeight) return false;
    return rows[y][x] == 'X';
  }
};

// A lone diagonal pixel (nothing above or below it, something diagonal) is drawn half
// width on the side away from its diagonal neighbours, which softens V, M, R and A.
std::uint8_t CellFor(const Bitmap& b, int x, int y, int half_x, int half_y) {
  const bool above = b.At(x, y - 1);
  const bool below = b.At(x, y + 1);
  const bool left = b.At(x - 1, y);
  const bool right = b.At(x + 1, y);
  const bool diagonal_left = b.At(x - 1, y - 1) || b.At(x - 1, y + 1);
  const bool diagonal_right = b.At(x + 1, y - 1) || b.At(x + 1, y + 1);
  if (!above && !below && !left && !right) {
    if (half_x == 0 && diagonal_right && !diagonal_left) return kRightHalf;
    if (half_x == 1 && diagonal_left && !diagonal_right) return kLeftHalf;
  }
  if (half_y == 0 && !above) return kLowerHalf;
  if (half_y == 1 && !below) return kUpperHalf;
  return kFull;
}

std::string ArtLine(const Bitmap& b, int line) {
  std::string s(kLeftMargin, ' ');
  const int y = line / 2;
  for (int x = 0; x < b.width(); ++x) {
    if (b.IsGap(x)) {
      s.push_back(' ');
      continue;
    }
    for (int half_x = 0; half_x < 2; ++half_x) {
      s.push_back(b.At(x, y) ? static_cast<char>(CellFor(b, x, y, half_x, line % 2)) : ' ');
    }
  }
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace

std::vector<std::uint8_t> MakeEndScreenArt() {
  const Bitmap bitmap;
  std::array<std::string, kGlyphHeight * 2> lines;
  std::size_t total = 3 * 2;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    lines[i] = ArtLine(bitmap, i);
    total += lines[i].size() + 2;
  }
  if (total > kEndScreenBytes)
    throw std::logic_error("end screen art too large: " + std::to_string(total));
  // Trailing spaces, spread over the lines from the top, bring the screen to its size.
  for (std::size_t i = 0; total < kEndScreenBytes; i = (i + 1) % lines.size(), ++total) {
    lines[i].push_back(' ');
  }
  std::vector<std::uint8_t> out;
  const auto end_line = [&out] {
    out.push_back(0x0A);
    out.push_back(0x0D);
  };
  for (int i = 0; i < 3; ++i) end_line();
  for (const std::string& line : lines) {
    for (char c : line) out.push_back(static_cast<std::uint8_t>(c));
    end_line();
  }
  return out;
}

}  // namespace tidemark::tools
