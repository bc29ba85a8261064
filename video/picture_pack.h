// PicturePack: a directory of twelve offsets and the PictureRecords of the invitation
// pages, each a 320x200 picture plus a 256-entry height table compressed with literals
// and back-references of 2 to 9 bytes within the last 256, steered by 16-bit control words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tidemark::video {

inline constexpr std::size_t kPageCount = 12;
inline constexpr std::uint32_t kPackDirectoryBytes = kPageCount * 4;
inline constexpr std::uint32_t kRecordHeaderBytes = 8;
// The second header dword is the produce count plus this.
inline constexpr std::uint32_t kProduceCountBias = 48;
// A decoded picture: 64,000 colours, then the height of each colour index.
inline constexpr std::uint32_t kHeightTableOffset = 64'000;
inline constexpr std::uint32_t kDecodedPictureBytes = kHeightTableOffset + 256;
// The last match may run past the produce count by up to this many bytes.
inline constexpr std::uint32_t kDecodeSpareBytes = 8;
inline constexpr std::uint8_t kMinMatch = 2;
inline constexpr std::uint8_t kMaxMatch = 9;
inline constexpr std::uint16_t kMaxDistance = 256;

std::uint32_t ReadLittleEndian32(std::span<const std::uint8_t> bytes, std::size_t at);

// Record `page` of the pack, its header's size long (cut at the pack's end).
std::span<const std::uint8_t> LocateRecord(std::span<const std::uint8_t> pack, std::size_t page);

struct DecodeResult {
  std::uint32_t produced = 0;
  // False when the record is not one the decoder reads back: a count that does not fit the
  // output with its spare bytes, a match reaching before the output's first byte, or a
  // stream that ends before the count is produced. The output is then only partly written.
  bool complete = false;
};

// Produces at least the record's count into `output`, which needs the count plus
// kDecodeSpareBytes. Never reads past the record nor writes past the output.
DecodeResult DecodePicture(std::span<const std::uint8_t> record, std::span<std::uint8_t> output);

}  // namespace tidemark::video
