/*
 * Turns RGB pictures into PNG bytes in memory and back. EncodePng checks the pixel buffer's size,
 * then gives WriteRows pointers into the image itself, while the output vector grows through the
 * write callback. WritePng encodes before it opens the path, so a picture that fails to encode
 * leaves an existing file untouched. DecodePng reads the header and checks the dimensions before
 * it allocates any pixels.
 */
#include "host/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tidemark::platform::host {
namespace {

constexpr int kCompressionLevel = 9;
// Far above any display picture; keeps a hostile header from asking for gigabytes.
constexpr std::uint64_t kMaxPixels = 4096 * 4096;

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Has to exist although it does nothing: given a null flush function, libpng falls back to its
// own, which treats the io pointer as a FILE.
void NoFlush(png_structp) {}

// libpng reports errors by longjmp; nothing in this frame needs a destructor, so the jump
// back to setjmp skips none.
bool WriteRows(png_structp png, png_infop info, const RgbImage& image, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, kCompressionLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
    throw std::invalid_argument("PNG: image is " + std::to_string(image.width) + "x" +
                                std::to_string(image.height) + " with " +
                                std::to_string(image.rgb.size()) + " bytes of pixels");
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    // libpng only reads the rows; its interface takes them as non-const.
    rows[y] = const_cast<png_bytep>(image.rgb.data() + y * image.width * 3);
  }
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info) {
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    ok = WriteRows(png, info, image, rows.data());
  }
  // Reached on success and failure alike, before the throw; it accepts the null pointers a failed
  // creation leaves.
  png_destroy_write_struct(&png, &info);
  if (!ok) throw std::runtime_error("PNG: encoding failed");
  return out;
}

void WritePng(const RgbImage& image, const std::string& path) {
  const std::vector<std::uint8_t> bytes = EncodePng(image);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    throw std::runtime_error(path + ": cannot create: " + std::strerror(errno));
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closed even after a short write, and checked because buffered bytes may reach the disk only
  // here.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) throw std::runtime_error(path + ": write failed");
}

RgbImage DecodePng(std::span<const std::uint8_t> bytes, const std::string& name) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    const std::string message = png.message;
    png_image_free(&png);
    throw std::runtime_error(name + ": not a readable PNG: " + message);
  }
  // Widened to 64 bits first: 65536 x 65536 would wrap to 0 in 32 bits and pass. The limit keeps
  // the buffer below at most 48 MiB.
  if (std::uint64_t{png.width} * png.height > kMaxPixels) {
    png_image_free(&png);
    throw std::runtime_error(name + ": PNG of " + std::to_string(png.width) + "x" +
                             std::to_string(png.height) + " pixels is too large");
  }
  // Must be set before PNG_IMAGE_SIZE, which works out the byte count from it.
  png.format = PNG_FORMAT_RGB;
  RgbImage image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  // A row stride of 0 means packed rows, as EncodePng expects. On success libpng releases its own
  // state, so only the failure paths call png_image_free.
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
    const std::string message = png.message;
    png_image_free(&png);
    throw std::runtime_error(name + ": PNG data is damaged: " + message);
  }
  return image;
}

}  // namespace tidemark::platform::host
