#include "video/picture_pack.h"

#include <algorithm>

namespace tidemark::video {
namespace {

// The control words and data bytes of one record, read in stream order.
class BitStream {
 public:
  explicit BitStream(std::span<const std::uint8_t> stream) : stream_(stream) { Refill(); }

  // Bit 15 first; a spent word is replaced at once, before anything else is read.
  unsigned TakeBit() {
    const unsigned bit = control_ >> 15;
    control_ = static_cast<std::uint16_t>(control_ << 1);
    if (--bits_ == 0) Refill();
    return bit;
  }
  bool TakeByte(std::uint8_t& byte) {
    if (position_ >= stream_.size()) return false;
    byte = stream_[position_++];
    return true;
  }

 private:
  // A word past the end reads as zero: only the last token's refill can reach there, and
  // nothing of it is used.
  void Refill() {
    const auto at = [&](std::size_t i) -> std::uint16_t {
      return i < stream_.size() ? stream_[i] : 0;
    };
    control_ = static_cast<std::uint16_t>(at(position_) | (at(position_ + 1) << 8));
    position_ += 2;
    bits_ = 16;
  }

  std::span<const std::uint8_t> stream_;
  std::size_t position_ = 0;
  std::uint16_t control_ = 0;
  int bits_ = 0;
};

}  // namespace

std::uint32_t ReadLittleEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8) |
         (std::uint32_t{bytes[at + 2]} << 16) | (std::uint32_t{bytes[at + 3]} << 24);
}

std::span<const std::uint8_t> LocateRecord(std::span<const std::uint8_t> pack, std::size_t page) {
  if (pack.size() < kPackDirectoryBytes || page >= kPageCount) return {};
  const std::uint32_t start = ReadLittleEndian32(pack, page * 4);
  if (start > pack.size() - kRecordHeaderBytes) return {};
  const std::uint32_t size = ReadLittleEndian32(pack, start);
  return pack.subspan(start, std::min<std::size_t>(size, pack.size() - start));
}

DecodeResult DecodePicture(std::span<const std::uint8_t> record, std::span<std::uint8_t> output) {
  DecodeResult result;
  if (record.size() < kRecordHeaderBytes) return result;
  const std::uint32_t field = ReadLittleEndian32(record, 4);
  if (field < kProduceCountBias) return result;
  const std::uint32_t target = field - kProduceCountBias;
  if (output.size() < std::size_t{target} + kDecodeSpareBytes) return result;

  BitStream in(record.subspan(kRecordHeaderBytes));
  std::uint8_t* out = output.data();
  std::uint32_t produced = 0;
  std::uint8_t byte = 0;
  while (produced < target) {
    if (in.TakeBit() == 0) {
      if (!in.TakeByte(byte)) break;
      out[produced++] = byte;
      continue;
    }
    unsigned length = in.TakeBit() << 2;
    length |= in.TakeBit() << 1;
    length |= in.TakeBit();
    length += kMinMatch;
    if (!in.TakeByte(byte)) break;
    const std::uint32_t distance = kMaxDistance - byte;  // 0 stands for 256
    if (distance > produced) break;
    // Byte by byte: a distance shorter than the length repeats what the match produced.
    const std::uint8_t* from = out + produced - distance;
    std::uint8_t* to = out + produced;
    for (unsigned i = 0; i < length; ++i) to[i] = from[i];
    produced += length;
  }
  result.produced = produced;
  result.complete = produced >= target;
  return result;
}

}  // namespace tidemark::video
