/*
 * Checks the PNG writer and reader against each other and against the file format. Generated
 * pictures are encoded, then decoded again, split into chunks, written to disk or damaged on
 * purpose. Failures must come as exceptions, and those about a file or its contents are checked
 * for a useful message.
 */
#include "host/png_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace tidemark::platform::host {
namespace {

// Gives the three channels different patterns, so swapped channels or mixed-up rows would change
// the data. Values wrap at 256: x = 37 gives 259, stored as 3.
RgbImage Gradient(int width, int height) {
  RgbImage image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.rgb.push_back(static_cast<std::uint8_t>(x * 7));
      image.rgb.push_back(static_cast<std::uint8_t>(y * 13));
      image.rgb.push_back(static_cast<std::uint8_t>(x ^ y));
    }
  }
  return image;
}

std::vector<std::string> ChunkTypes(const std::vector<std::uint8_t>& png) {
  std::vector<std::string> types;
  // Chunks start after the 8-byte signature. The loop condition leaves room to read a chunk's
  // length and type.
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t length = std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
                                 std::uint32_t{png[at + 2]} << 8 | png[at + 3];
    types.emplace_back(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                       png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    // The length counts only the data, so 12 is added for the length, type and CRC fields. IHDR
    // has 13 data bytes, which moves from offset 8 to 33.
    at += 12 + length;
  }
  return types;
}

TEST(PngFile, DecodesBackToTheSamePixels) {
  const RgbImage image = Gradient(320, 200);
  const RgbImage back = DecodePng(EncodePng(image), "test");
  EXPECT_EQ(back.width, 320);
  EXPECT_EQ(back.height, 200);
  EXPECT_EQ(back.rgb, image.rgb);
}

TEST(PngFile, SamePictureGivesSameBytesAndCarriesNoTimeOrText) {
  const std::vector<std::uint8_t> first = EncodePng(Gradient(720, 400));
  EXPECT_EQ(EncodePng(Gradient(720, 400)), first);
  const std::vector<std::string> types = ChunkTypes(first);
  // Fatal, since front() and back() need a non-empty list. Three is the least a picture can have:
  // header, data, end.
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(types.front(), "IHDR");
  EXPECT_EQ(types.back(), "IEND");
  // Anything but pixel data between the first and last chunk fails, which covers time and text
  // chunks.
  for (std::size_t i = 1; i + 1 < types.size(); ++i) EXPECT_EQ(types[i], "IDAT");
}

TEST(PngFile, WritesTheEncodedBytesToTheFile) {
  const RgbImage image = Gradient(17, 9);
  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / "tidemark_png_file_test.png";
  WritePng(image, path.string());
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  // Comparing with a second encoding works because equal pictures encode to equal bytes.
  EXPECT_EQ(bytes, EncodePng(image));
  std::filesystem::remove(path);
}

TEST(PngFile, UnwritablePathIsNamed) {
  EXPECT_THAT([] { WritePng(Gradient(2, 2), "/nonexistent-dir/shot.png"); },
              ::testing::ThrowsMessage<std::runtime_error>(
                  ::testing::HasSubstr("/nonexistent-dir/shot.png")));
}

TEST(PngFile, ImageWhosePixelsDoNotMatchItsSizeIsRefused) {
  RgbImage image = Gradient(4, 4);
  // Leaves 47 bytes where 4 x 4 pixels of 3 bytes need 48.
  image.rgb.pop_back();
  EXPECT_THROW(EncodePng(image), std::invalid_argument);
  EXPECT_THROW(EncodePng(RgbImage{}), std::invalid_argument);
}

TEST(PngFile, DamagedInputIsReportedWithItsName) {
  std::vector<std::uint8_t> png = EncodePng(Gradient(64, 64));
  const std::vector<std::vector<std::uint8_t>> damaged = {
      {},
      {'n', 'o', 't', ' ', 'p', 'n', 'g'},
      std::vector<std::uint8_t>(png.begin(), png.begin() + 40),  // header, no pixels
  };
  for (const auto& bytes : damaged) {
    EXPECT_THAT([&] { DecodePng(bytes, "shot.png"); },
                ::testing::ThrowsMessage<std::runtime_error>(::testing::HasSubstr("shot.png")));
  }
}

TEST(PngFile, HugeDeclaredSizeIsRefusedBeforeAllocating) {
  std::vector<std::uint8_t> png = EncodePng(Gradient(1, 1));
  // IHDR (type at byte 12, data 16-28, CRC 29-32): width and height 100,000 each.
  for (int i : {16, 20}) {
    // 100,000 is 0x000186A0, stored high byte first. At 3 bytes a pixel such a picture would need
    // 30,000,000,000 bytes.
    png[i] = 0x00;
    png[i + 1] = 0x01;
    png[i + 2] = 0x86;
    png[i + 3] = 0xA0;
  }
  // The CRC covers the 4 type bytes and 13 data bytes. It must match the changed size, or the
  // decoder could reject the header for its checksum and not reach the size limit.
  const uLong crc = crc32(0, png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  EXPECT_THAT([&] { DecodePng(png, "big.png"); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::HasSubstr("too large")));
}

}  // namespace
}  // namespace tidemark::platform::host
