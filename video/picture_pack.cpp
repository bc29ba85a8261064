#include "video/picture_pack.h"

#include <algorithm>
#include <cstring>

namespace tidemark::video {
namespace {

// One record's decoding: control words and data bytes taken in stream order, tokens
// appended to the output. Away from both ends a token needs no bounds checks: it reads at
// most three bytes (one control word, one data byte) and writes at most kMaxMatch.
class Decoder {
 public:
  Decoder(std::span<const std::uint8_t> stream, std::uint8_t* out, std::uint32_t target)
      : stream_(stream), out_(out), target_(target) {
    Refill<true>();
  }

  DecodeResult Run() {
    // The fast loop may write a whole kMaxMatch bytes for a shorter match; what lies past
    // the match is overwritten by the tokens that follow, which reach the target.
    while (produced_ + kMaxMatch <= target_ && position_ + 3 <= stream_.size()) {
      if (!Token<false>()) return {produced_, false};
    }
    while (produced_ < target_) {
      if (!Token<true>()) return {produced_, false};
    }
    return {produced_, true};
  }

 private:
  // Bit 15 first; a spent word is replaced at once, before anything else is read.
  template <bool kChecked>
  unsigned TakeBit() {
    const unsigned bit = control_ >> 15;
    control_ = static_cast<std::uint16_t>(control_ << 1);
    if (--bits_ == 0) Refill<kChecked>();
    return bit;
  }

  // A word past the end reads as zero: only the refill after the last token can reach
  // there, and nothing of it is used.
  template <bool kChecked>
  void Refill() {
    const auto at = [&](std::size_t i) -> std::uint16_t {
      return !kChecked || i < stream_.size() ? stream_[i] : 0;
    };
    control_ = static_cast<std::uint16_t>(at(position_) | (at(position_ + 1) << 8));
    position_ += 2;
    bits_ = 16;
  }

  template <bool kChecked>
  bool Token() {
    const bool match = TakeBit<kChecked>() != 0;
    unsigned length = 1;
    if (match) {
      length = TakeBit<kChecked>() << 2;
      length |= TakeBit<kChecked>() << 1;
      length |= TakeBit<kChecked>();
      length += kMinMatch;
    }
    if (kChecked && position_ >= stream_.size()) return false;
    const std::uint8_t byte = stream_[position_++];
    std::uint8_t* to = out_ + produced_;
    if (!match) {
      *to = byte;
      ++produced_;
      return true;
    }
    const std::uint32_t distance = kMaxDistance - byte;  // 0 stands for 256
    if (distance > produced_) return false;
    const std::uint8_t* from = to - distance;
    if (!kChecked && distance >= kMaxMatch) {
      std::memcpy(to, from, kMaxMatch);  // apart: a plain block move
    } else if (!kChecked && distance == 1) {
      std::memset(to, *from, kMaxMatch);
    } else {
      // Byte by byte: a distance shorter than the length repeats what the match produced.
      for (unsigned i = 0; i < length; ++i) to[i] = from[i];
    }
    produced_ += length;
    return true;
  }

  std::span<const std::uint8_t> stream_;
  std::size_t position_ = 0;
  std::uint16_t control_ = 0;
  int bits_ = 0;
  std::uint8_t* out_;
  std::uint32_t produced_ = 0;
  std::uint32_t target_;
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
  if (record.size() < kRecordHeaderBytes) return {};
  const std::uint32_t field = ReadLittleEndian32(record, 4);
  if (field < kProduceCountBias) return {};
  const std::uint32_t target = field - kProduceCountBias;
  if (output.size() < std::size_t{target} + kDecodeSpareBytes) return {};

  return Decoder(record.subspan(kRecordHeaderBytes), output.data(), target).Run();
}

}  // namespace tidemark::video
