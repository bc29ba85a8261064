// The picture-pack encoder: each picture becomes a PictureRecord of literals and 2- to
// 9-byte matches within the last 256 bytes, chosen by an optimal parse (the fewest bits
// over the whole picture), and twelve records make the PicturePack.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tidemark::tools {

// A whole record, header included, that decodes to exactly `input` (its produce count is
// input.size()).
std::vector<std::uint8_t> EncodePicture(std::span<const std::uint8_t> input);

// The directory of offsets, the records in order and one spare byte.
std::vector<std::uint8_t> BuildPicturePack(const std::vector<std::vector<std::uint8_t>>& records);

}  // namespace tidemark::tools
