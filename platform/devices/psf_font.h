// A PC console font in PSF format (version 1 or 2, optionally gzip-compressed), with its
// Unicode table, so code page 437 characters find their glyphs through Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace tidemark::platform {

class PsfFont {
 public:
#ifdef __EMSCRIPTEN__
  // The web build carries the same font, uncompressed, in its own file system.
  static constexpr const char* kDefaultPath = "/tidemark/FullGreek-VGA16.psf";
#else
  static constexpr const char* kDefaultPath = "/usr/share/consolefonts/FullGreek-VGA16.psf.gz";
#endif

  // Reads a font file; throws std::runtime_error naming the file and the problem.
  static PsfFont Load(const std::string& path);
  // Parses font bytes (already decompressed); `name` appears in error messages.
  static PsfFont Parse(std::span<const std::uint8_t> bytes, const std::string& name);

  // A font built in memory: `glyphs` holds count × height rows of ((width + 7) / 8) bytes,
  // most significant bit leftmost; `unicode` maps characters to glyph indices. An empty
  // map means glyph i shows code page 437 character i.
  PsfFont(int width, int height, std::vector<std::uint8_t> glyphs,
          std::unordered_map<char32_t, std::uint32_t> unicode);

  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t glyph_count() const { return glyph_count_; }

  // The glyph for a Unicode character, if the font has one.
  std::optional<std::uint32_t> GlyphFor(char32_t c) const;
  // The glyph for a code page 437 character, through the Unicode table.
  std::optional<std::uint32_t> GlyphForCp437(std::uint8_t code) const;
  // Pixel (x, y) of glyph `glyph`; x < width, y < height.
  bool Pixel(std::uint32_t glyph, int x, int y) const;

 private:
  int width_;
  int height_;
  int row_bytes_;
  std::uint32_t glyph_count_;
  std::vector<std::uint8_t> glyphs_;
  std::unordered_map<char32_t, std::uint32_t> unicode_;
};

}  // namespace tidemark::platform
