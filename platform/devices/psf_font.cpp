/*
 * Loads a console font from disk and answers which glyph shows a character and which of its pixels
 * are set. Load gathers the file in memory under a size limit, Parse picks the PSF version by
 * signature, and that version's parser checks the header, copies the bitmaps and builds the
 * character map. The parsers read through Reader, so a read past the end throws an exception
 * naming the font. The finished font holds its own copies of the data, and the lookups do not
 * change it.
 */
#include "platform/devices/psf_font.h"

#if TIDEMARK_HAVE_ZLIB
#include <zlib.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/devices/cp437.h"

namespace tidemark::platform {
namespace {

constexpr std::size_t kMaxFileBytes = 8u << 20;  // console fonts are a few KB
constexpr std::uint32_t kMaxGlyphs = 65536;
constexpr int kMaxSide = 64;

[[noreturn]] void Fail(const std::string& name, const std::string& problem) {
  throw std::runtime_error("font " + name + ": " + problem);
}

// Bounds-checked little-endian reading of the file's bytes.
class Reader {
 public:
  // Keeps a view of the bytes and a reference to the name, so both must outlive the reader.
  Reader(std::span<const std::uint8_t> bytes, const std::string& name)
      : bytes_(bytes), name_(name) {}
  std::size_t size() const { return bytes_.size(); }
  std::uint8_t U8(std::size_t at) const {
    Need(at, 1);
    return bytes_[at];
  }
  std::uint16_t U16(std::size_t at) const {
    return static_cast<std::uint16_t>(U8(at) | U8(at + 1) << 8);
  }
  std::uint32_t U32(std::size_t at) const {
    return static_cast<std::uint32_t>(U16(at)) | static_cast<std::uint32_t>(U16(at + 2)) << 16;
  }
  std::span<const std::uint8_t> Bytes(std::size_t at, std::size_t n, const char* what) const {
    // Subtracting after the first test avoids at + n, which could wrap. With 10 bytes, at 8 and n
    // 3, 3 > 2 fails.
    if (at > bytes_.size() || n > bytes_.size() - at) Fail(name_, std::string(what) + " truncated");
    return bytes_.subspan(at, n);
  }

 private:
  void Need(std::size_t at, std::size_t n) const {
    if (at > bytes_.size() || n > bytes_.size() - at) Fail(name_, "file truncated");
  }
  std::span<const std::uint8_t> bytes_;
  const std::string& name_;
};

using UnicodeMap = std::unordered_map<char32_t, std::uint32_t>;

// PSF1 table: per glyph, 16-bit characters up to 0xFFFF; 0xFFFE starts combining sequences,
// which text mode cannot use and which are skipped.
UnicodeMap Psf1Table(const Reader& in, std::size_t at, std::uint32_t count) {
  UnicodeMap map;
  for (std::uint32_t glyph = 0; glyph < count; ++glyph) {
    bool sequence = false;
    // `at` runs on from glyph to glyph, so each list must be read up to its 0xFFFF even when its
    // characters are skipped. A missing terminator ends in U16's "file truncated".
    for (;; at += 2) {
      const std::uint16_t c = in.U16(at);
      if (c == 0xFFFF) break;
      if (c == 0xFFFE) sequence = true;
      // emplace keeps an existing entry, so a character listed twice stays with the lowest glyph.
      if (!sequence) map.emplace(c, glyph);
    }
    at += 2;
  }
  return map;
}

// One UTF-8 character at `at`, advancing `at`.
char32_t DecodeUtf8(const Reader& in, std::size_t& at, const std::string& name) {
  // The lead byte gives the length and the top bits, and each further byte adds six: C3 A9 starts
  // with c = 3, then 3 << 6 | 0x29 = 0xE9.
  const std::uint8_t lead = in.U8(at++);
  int extra = 0;
  char32_t c = 0;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07;
  } else {
    Fail(name, "bad UTF-8 in the Unicode table");
  }
  for (int i = 0; i < extra; ++i) {
    const std::uint8_t b = in.U8(at++);
    if ((b & 0xC0) != 0x80) Fail(name, "bad UTF-8 in the Unicode table");
    c = c << 6 | (b & 0x3F);
  }
  return c;
}

// PSF2 table: per glyph, UTF-8 characters up to 0xFF; 0xFE starts sequences (skipped).
UnicodeMap Psf2Table(const Reader& in, std::size_t at, std::uint32_t count,
                     const std::string& name) {
  UnicodeMap map;
  for (std::uint32_t glyph = 0; glyph < count; ++glyph) {
    bool sequence = false;
    for (;;) {
      const std::uint8_t b = in.U8(at);
      // Neither 0xFF nor 0xFE can begin a UTF-8 character, so both are tested before decoding.
      // Characters of a sequence are still decoded, to step over them whole.
      if (b == 0xFF) break;
      if (b == 0xFE) {
        sequence = true;
        ++at;
        continue;
      }
      const char32_t c = DecodeUtf8(in, at, name);
      if (!sequence) map.emplace(c, glyph);
    }
    ++at;
  }
  return map;
}

std::vector<std::uint8_t> Copy(std::span<const std::uint8_t> s) {
  return {s.begin(), s.end()};
}

PsfFont ParsePsf1(const Reader& in, const std::string& name) {
  const std::uint8_t mode = in.U8(2);
  const int height = in.U8(3);
  if (height == 0 || height > kMaxSide) Fail(name, "glyph height " + std::to_string(height));
  const std::uint32_t count = (mode & 0x01) ? 512 : 256;
  // The header takes 4 bytes. With 256 glyphs of height 16 the bitmaps take 4,096, so the table
  // starts at byte 4,100.
  const std::size_t glyph_bytes = std::size_t{count} * static_cast<std::size_t>(height);
  auto glyphs = Copy(in.Bytes(4, glyph_bytes, "glyph data"));
  UnicodeMap map;
  if (mode & 0x06) map = Psf1Table(in, 4 + glyph_bytes, count);
  return PsfFont(8, height, std::move(glyphs), std::move(map));
}

PsfFont ParsePsf2(const Reader& in, const std::string& name) {
  const std::uint32_t header_size = in.U32(8);
  const std::uint32_t flags = in.U32(12);
  const std::uint32_t count = in.U32(16);
  const std::uint32_t glyph_size = in.U32(20);
  const std::uint32_t height = in.U32(24);
  const std::uint32_t width = in.U32(28);
  // The fields read here end at byte 32. A longer header is accepted, and the glyphs start after
  // it.
  if (header_size < 32) Fail(name, "header size " + std::to_string(header_size));
  // These limits come before the products below: a glyph has at most 64 * 8 = 512 bytes, so the
  // 32-bit size check cannot wrap.
  if (width == 0 || width > kMaxSide || height == 0 || height > kMaxSide) {
    Fail(name, "glyph size " + std::to_string(width) + "x" + std::to_string(height));
  }
  if (count == 0 || count > kMaxGlyphs) Fail(name, "glyph count " + std::to_string(count));
  // Rows are padded to whole bytes: a 9x16 glyph takes 2 bytes a row, 32 in all.
  if (glyph_size != height * ((width + 7) / 8)) {
    Fail(name, "glyph byte size " + std::to_string(glyph_size) + " does not match its size");
  }
  const std::size_t glyph_bytes = std::size_t{count} * glyph_size;
  auto glyphs = Copy(in.Bytes(header_size, glyph_bytes, "glyph data"));
  UnicodeMap map;
  if (flags & 0x01) map = Psf2Table(in, header_size + glyph_bytes, count, name);
  return PsfFont(static_cast<int>(width), static_cast<int>(height), std::move(glyphs),
                 std::move(map));
}

}  // namespace

#if TIDEMARK_HAVE_ZLIB
PsfFont PsfFont::Load(const std::string& path) {
  // gzread passes uncompressed files through unchanged.
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) Fail(path, std::string("cannot open: ") + std::strerror(errno));
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  for (;;) {
    const int n = gzread(file, chunk, sizeof chunk);
    if (n < 0) {
      // Fail throws, so the file has to be closed first.
      gzclose(file);
      Fail(path, "cannot read (damaged compressed data?)");
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
    // Counts the bytes after decompression, so a small file that expands without end is stopped
    // too.
    if (bytes.size() > kMaxFileBytes) {
      gzclose(file);
      Fail(path, "too large for a console font");
    }
  }
  gzclose(file);
  return Parse(bytes, path);
}
#else
// A build without zlib (the web build) reads fonts as they are.
PsfFont PsfFont::Load(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) Fail(path, std::string("cannot open: ") + std::strerror(errno));
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
    // fread returns 0 both at the end and on an error. ferror tells them apart after the loop, and
    // must be asked before fclose.
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > kMaxFileBytes) {
      std::fclose(file);
      Fail(path, "too large for a console font");
    }
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) Fail(path, "cannot read");
  // Parse would reject these bytes as well, but without saying that the file is compressed.
  if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
    Fail(path, "gzip-compressed, and this build reads uncompressed fonts only (gunzip it)");
  }
  return Parse(bytes, path);
}
#endif

PsfFont PsfFont::Parse(std::span<const std::uint8_t> bytes, const std::string& name) {
  const Reader in(bytes, name);
  if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A &&
      bytes[3] == 0x86) {
    return ParsePsf2(in, name);
  }
  if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) return ParsePsf1(in, name);
  Fail(name, "not a PSF font (no PSF1 or PSF2 signature)");
}

PsfFont::PsfFont(int width, int height, std::vector<std::uint8_t> glyphs,
                 std::unordered_map<char32_t, std::uint32_t> unicode)
    : width_(width),
      height_(height),
      row_bytes_((width + 7) / 8),
      glyph_count_(0),
      glyphs_(std::move(glyphs)),
      unicode_(std::move(unicode)) {
  // Must come before the remainder below, which would otherwise divide by zero.
  if (width <= 0 || height <= 0) throw std::invalid_argument("font: empty glyph size");
  const std::size_t per_glyph = static_cast<std::size_t>(height) * row_bytes_;
  if (glyphs_.size() % per_glyph != 0) throw std::invalid_argument("font: partial glyph");
  glyph_count_ = static_cast<std::uint32_t>(glyphs_.size() / per_glyph);
  // Drops characters that point past the last glyph, so an index from GlyphFor is below
  // glyph_count_.
  std::erase_if(unicode_, [this](const auto& entry) { return entry.second >= glyph_count_; });
}

std::optional<std::uint32_t> PsfFont::GlyphFor(char32_t c) const {
  const auto it = unicode_.find(c);
  if (it == unicode_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::uint32_t> PsfFont::GlyphForCp437(std::uint8_t code) const {
  if (unicode_.empty()) {
    // With no table the code is the index itself: in a font of 128 glyphs, code 200 has none.
    if (code < glyph_count_) return code;
    return std::nullopt;
  }
  return GlyphFor(Cp437ToUnicode(code));
}

bool PsfFont::Pixel(std::uint32_t glyph, int x, int y) const {
  if (glyph >= glyph_count_ || x < 0 || x >= width_ || y < 0 || y >= height_) return false;
  // Glyphs lie one after another, row by row. For glyph 3 of a 9x16 font, y = 2 gives row = (3 *
  // 16 + 2) * 2 = 100, and x = 8 is the top bit of byte 101.
  const std::size_t row = (std::size_t{glyph} * height_ + y) * row_bytes_;
  return (glyphs_[row + x / 8] >> (7 - x % 8)) & 1;
}

}  // namespace tidemark::platform
