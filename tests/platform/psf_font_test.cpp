/*
 * Builds two small console fonts in memory, one per PSF format, and checks the sizes, pixels and
 * character mappings the parser gets from them. The tests for damaged fonts cut or patch the same
 * bytes, so a change to the layout in a builder also moves the offsets they patch. The file tests
 * send the bytes through the build directory and load them by path. The last test reads the
 * system's own console font, where there is one.
 */
#include "platform/devices/psf_font.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tidemark::platform {
namespace {

// Appends v low byte first, as the font header stores its fields: 32 becomes 0x20, 0, 0, 0.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Two 8x2 glyphs: glyph 0 maps 'A' and U+2588 (three UTF-8 bytes) plus a combining
// sequence that must be skipped; glyph 1 maps U+00E9.
std::vector<std::uint8_t> Psf2Font() {
  std::vector<std::uint8_t> f = {0x72, 0xB5, 0x4A, 0x86};
  // After the magic come version, header size, flags (1 means a Unicode table follows), glyph
  // count, bytes per glyph, height and width, at offsets 4 to 28 in steps of 4. Bytes per glyph
  // has to agree with the size: 2 rows of 1 byte make 2.
  for (std::uint32_t v : {0u, 32u, 1u, 2u, 2u, 2u, 8u}) Put32(f, v);
  for (std::uint8_t row : {0x80, 0x01, 0x00, 0xFF}) f.push_back(row);
  for (std::uint8_t b : {0x41, 0xE2, 0x96, 0x88, 0xFE, 0x42, 0xFF}) f.push_back(b);
  for (std::uint8_t b : {0xC3, 0xA9, 0xFF}) f.push_back(b);
  return f;
}

// 256 8x1 glyphs with a table: glyph 3 maps U+2665 and, after a sequence mark, 'X'.
std::vector<std::uint8_t> Psf1Font() {
  // Mode 0x02 announces the table and 0x01 is the glyph height. PSF1 stores no width, since its
  // glyphs are 8 pixels wide.
  std::vector<std::uint8_t> f = {0x36, 0x04, 0x02, 0x01};
  // Each glyph's only row equals its index, so a pixel test can work out the expected bits from
  // the glyph number.
  for (int g = 0; g < 256; ++g) f.push_back(static_cast<std::uint8_t>(g));
  for (int g = 0; g < 256; ++g) {
    const std::vector<std::uint16_t> entries =
        g == 3 ? std::vector<std::uint16_t>{0x2665, 0xFFFE, 'X', 0xFFFF}
               : std::vector<std::uint16_t>{0xFFFF};
    for (std::uint16_t e : entries) {
      f.push_back(static_cast<std::uint8_t>(e));
      f.push_back(static_cast<std::uint8_t>(e >> 8));
    }
  }
  return f;
}

TEST(PsfFont, Psf2GlyphsAndUnicodeTable) {
  const PsfFont font = PsfFont::Parse(Psf2Font(), "test.psf");
  EXPECT_EQ(font.width(), 8);
  EXPECT_EQ(font.height(), 2);
  EXPECT_EQ(font.glyph_count(), 2u);
  EXPECT_EQ(font.GlyphFor(U'A'), 0u);
  EXPECT_EQ(font.GlyphForCp437(0xDB), 0u);       // full block through U+2588
  EXPECT_EQ(font.GlyphForCp437(0x82), 1u);       // e acute
  EXPECT_EQ(font.GlyphFor(U'B'), std::nullopt);  // only inside a sequence
  // The top bit is the leftmost pixel: row 0x80 lights x = 0, row 0x01 lights x = 7.
  EXPECT_TRUE(font.Pixel(0, 0, 0));
  EXPECT_FALSE(font.Pixel(0, 1, 0));
  EXPECT_TRUE(font.Pixel(0, 7, 1));
  EXPECT_TRUE(font.Pixel(1, 3, 1));
}

TEST(PsfFont, Psf1GlyphsAndUnicodeTable) {
  const PsfFont font = PsfFont::Parse(Psf1Font(), "test.psf");
  EXPECT_EQ(font.glyph_count(), 256u);
  EXPECT_EQ(font.GlyphForCp437(0x03), 3u);  // heart
  EXPECT_EQ(font.GlyphFor(U'X'), std::nullopt);
  EXPECT_TRUE(font.Pixel(3, 6, 0));  // glyph 3's row is 0x03
  EXPECT_FALSE(font.Pixel(3, 5, 0));
}

TEST(PsfFont, EveryTruncationIsAClearErrorNamingTheFile) {
  for (const auto& full : {Psf2Font(), Psf1Font()}) {
    // The longest cut drops just the final terminator byte, so even a font whose glyph rows are
    // all present must be refused.
    for (std::size_t n = 0; n < full.size(); ++n) {
      const std::vector<std::uint8_t> cut(full.begin(), full.begin() + n);
      try {
        PsfFont::Parse(cut, "cut.psf");
        ADD_FAILURE() << "accepted " << n << " bytes";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cut.psf"), std::string::npos) << e.what();
      }
    }
  }
}

TEST(PsfFont, RejectsBadHeaders) {
  std::vector<std::uint8_t> not_psf(64, 0x20);
  EXPECT_THROW(PsfFont::Parse(not_psf, "x"), std::runtime_error);
  // In order: a header size below 32, no glyphs, far more glyphs than the data holds, 3 bytes per
  // glyph where 2 are needed, zero height, and a width of 1,000 that would need 125 bytes a row.
  const struct {
    std::size_t offset;
    std::uint32_t value;
  } cases[] = {{8, 4}, {16, 0}, {16, 0x7FFFFFFF}, {20, 3}, {24, 0}, {28, 1000}};
  for (const auto& c : cases) {
    auto font = Psf2Font();
    for (int i = 0; i < 4; ++i) font[c.offset + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
    EXPECT_THROW(PsfFont::Parse(font, "x"), std::runtime_error) << c.offset;
  }
  auto bad_utf8 = Psf2Font();
  // Offset 38 is 32 header bytes, 4 glyph rows, 'A' and the lead byte 0xE2.
  bad_utf8[38] = 0x41;  // a continuation byte of U+2588 replaced
  EXPECT_THROW(PsfFont::Parse(bad_utf8, "x"), std::runtime_error);
}

class PsfFileTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) {
    return (std::filesystem::path(TIDEMARK_BINARY_DIR) / name).string();
  }
};

TEST_F(PsfFileTest, LoadsCompressedAndPlainFiles) {
  const auto bytes = Psf2Font();
  const std::string gz = Path("psf_font_test.psf.gz");
  gzFile out = gzopen(gz.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
  // Closing writes out what zlib still buffers, so it has to come before the load.
  gzclose(out);
  const std::string plain = Path("psf_font_test.psf");
  std::FILE* f = std::fopen(plain.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  for (const std::string& path : {gz, plain}) {
    EXPECT_EQ(PsfFont::Load(path).GlyphForCp437(0x82), 1u) << path;
  }
}

TEST_F(PsfFileTest, MissingFileNamesThePath) {
  const std::string path = Path("no_such_font.psf");
  try {
    PsfFont::Load(path);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

TEST(PsfFont, SystemFontCoversTheBlockCharacters) {
  if (!std::filesystem::exists(PsfFont::kDefaultPath)) GTEST_SKIP() << "console font missing";
  const PsfFont font = PsfFont::Load(PsfFont::kDefaultPath);
  EXPECT_EQ(font.width(), 8);
  EXPECT_EQ(font.height(), 16);
  // The full block, the four half blocks, the horizontal line and 'A'.
  for (std::uint8_t code : {0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 0xC4, 0x41}) {
    EXPECT_TRUE(font.GlyphForCp437(code).has_value()) << int{code};
  }
  EXPECT_FALSE(font.GlyphForCp437(0x10).has_value());  // the one gap it is known for
}

}  // namespace
}  // namespace tidemark::platform
