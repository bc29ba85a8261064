#include "tools/glyph_art.h"

#include <ft2build.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include FT_FREETYPE_H

#include "part3/glyph_font.h"

namespace tidemark::tools {
namespace {

using part3::kGlyphBytes;
using part3::kGlyphHeight;
using part3::kGlyphWidth;

constexpr const char* kFace = "DejaVuSans-Bold.ttf";
// Outlines are rendered at four times the cell and averaged down, so the edges of the
// mask follow the outline to a quarter pixel.
constexpr int kOversample = 4;
constexpr int kEmPixels = 18;  // capitals 13 pixels tall
constexpr int kBaseline = 14;  // row under the capitals; commas and brackets reach below

// The allowed shades, darkest first: the cyan ramp, text-mode cyan between 101 and 105,
// and bright cyan on top.
constexpr std::array<std::uint8_t, 9> kShades = {87, 89, 92, 96, 98, 101, 3, 105, 11};

using Coverage = std::array<std::array<int, kGlyphWidth>, kGlyphHeight>;

class Outlines {
 public:
  explicit Outlines(const std::string& directory) {
    if (FT_Init_FreeType(&library_)) throw std::runtime_error("FreeType does not start");
    const std::string path = directory + "/" + kFace;
    if (FT_New_Face(library_, path.c_str(), 0, &face_)) {
      FT_Done_FreeType(library_);
      throw std::runtime_error("cannot load the font " + path);
    }
    FT_Set_Pixel_Sizes(face_, 0, kEmPixels * kOversample);
  }
  ~Outlines() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  Outlines(const Outlines&) = delete;
  Outlines& operator=(const Outlines&) = delete;

  // Coverage 0..255 of each cell pixel, the glyph centred across the cell and squeezed
  // sideways if it is wider than the cell's 17 usable columns.
  Coverage Render(char c) {
    if (FT_Load_Char(face_, static_cast<unsigned char>(c), FT_LOAD_RENDER)) {
      throw std::runtime_error(std::string("no glyph for '") + c + "' in " + kFace);
    }
    const FT_GlyphSlot g = face_->glyph;
    const FT_Bitmap& b = g->bitmap;
    const int usable = (kGlyphWidth - 1) * kOversample;  // the last column takes the shadow
    const int width = static_cast<int>(b.width);
    const int squeeze = std::max(width, usable);  // source columns per `usable` columns
    const int left = (usable - std::min(width, usable)) / 2;
    const int top = kBaseline * kOversample - g->bitmap_top;
    Coverage out{};
    for (int y = 0; y < kGlyphHeight * kOversample; ++y) {
      const int row = y - top;
      if (row < 0 || row >= static_cast<int>(b.rows)) continue;
      for (int x = 0; x < usable; ++x) {
        const int col = (x - left) * squeeze / usable;
        if (x < left || col >= width) continue;
        out[y / kOversample][x / kOversample] += b.buffer[row * b.pitch + col];
      }
    }
    for (auto& r : out) {
      for (int& v : r) v /= kOversample * kOversample;
    }
    return out;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// The mask is the pixels at least half covered. Inside it a vertical gradient runs from
// bright at the top to dark at the bottom; edges facing the upper left are lit, edges
// facing the lower right are shaded, and one pixel below and right of the letter carries
// the darkest shade as a shadow that keeps it readable over the bright border cells.
std::array<std::uint8_t, kGlyphBytes> Shade(const Coverage& coverage) {
  const auto in = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < kGlyphWidth && y < kGlyphHeight && coverage[y][x] >= 128;
  };
  std::array<std::uint8_t, kGlyphBytes> glyph{};
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      std::uint8_t& pixel = glyph[y * kGlyphWidth + x];
      if (!in(x, y)) {
        if (in(x - 1, y - 1)) pixel = kShades[0];
        continue;
      }
      int level = 7 - (y * 5) / kGlyphHeight;  // 7 at the top, 3 at the bottom
      if (!in(x - 1, y) || !in(x, y - 1)) level += 2;
      if (!in(x + 1, y) || !in(x, y + 1)) level -= 3;
      pixel = kShades[std::clamp(level, 1, 8)];
    }
  }
  return glyph;
}

}  // namespace

std::vector<std::uint8_t> MakeGlyphFont(const std::string& fontDirectory) {
  static_assert(kGlyphCharacters.size() == part3::kGlyphCount);
  Outlines outlines(fontDirectory);
  std::vector<std::uint8_t> block(part3::kFontBytes, 0);
  for (int code = part3::kFirstCode; code <= part3::kLastCode; ++code) {
    const std::size_t glyph = kGlyphCharacters.find(static_cast<char>(code));
    const std::size_t offset =
        part3::kGlyphOffsetBytes + (glyph == std::string_view::npos ? 0 : glyph) * kGlyphBytes;
    const std::size_t at = static_cast<std::size_t>(code - part3::kFirstCode) * 2;
    block[at] = static_cast<std::uint8_t>(offset);
    block[at + 1] = static_cast<std::uint8_t>(offset >> 8);
  }
  for (std::size_t g = 0; g < kGlyphCharacters.size(); ++g) {
    const auto pixels = Shade(outlines.Render(kGlyphCharacters[g]));
    std::copy(
        pixels.begin(), pixels.end(),
        block.begin() + static_cast<std::ptrdiff_t>(part3::kGlyphOffsetBytes + g * kGlyphBytes));
  }
  return block;
}

}  // namespace tidemark::tools
