// The display as PNG: 8-bit RGB, written with fixed settings (compression level 9, no
// filter, no time or text chunk) so the same picture always gives the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/devices/vga.h"

namespace tidemark::platform::host {

// Throws std::invalid_argument when the image's size and pixel data disagree.
std::vector<std::uint8_t> EncodePng(const RgbImage& image);
// Throws std::runtime_error naming the file when it cannot be written.
void WritePng(const RgbImage& image, const std::string& path);
// Any PNG back to 8-bit RGB; throws std::runtime_error naming `name` and the problem.
RgbImage DecodePng(std::span<const std::uint8_t> bytes, const std::string& name);

}  // namespace tidemark::platform::host
