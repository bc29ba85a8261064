/*
 * Compresses a picture in three passes: it finds the longest earlier match at every position,
 * works backwards to price the cheapest way to the end, then walks forwards writing the chosen
 * tokens. The writer interleaves 16-bit control words with data bytes, so the order of its calls
 * shapes the stream. Finished records are laid behind a directory of offsets.
 */
#include "tools/pack_encoder.h"

#include <algorithm>
#include <cstddef>

#include "video/picture_pack.h"

namespace tidemark::tools {
namespace {

using video::kMaxDistance;
using video::kMaxMatch;
using video::kMinMatch;

// A literal costs one flag bit and its byte; a match costs a flag, three length bits and a
// distance byte. Two matched bytes therefore cost 12 bits against 18 as literals.
constexpr int kLiteralBits = 1 + 8;
constexpr int kMatchBits = 4 + 8;

struct Match {
  std::uint8_t length = 0;  // 0 or 1: none
  std::uint16_t distance = 0;
};

// The longest match at each position (its shorter prefixes match at the same distance).
std::vector<Match> LongestMatches(std::span<const std::uint8_t> in) {
  std::vector<Match> matches(in.size());
  for (std::size_t i = 1; i < in.size(); ++i) {
    const std::size_t limit = std::min<std::size_t>(kMaxMatch, in.size() - i);
    const std::size_t farthest = std::min<std::size_t>(kMaxDistance, i);
    Match& best = matches[i];
    // Near distances come first and only a strictly longer match replaces the best, so ties keep
    // the smallest distance. The source may run into the bytes being matched: in a run of equal
    // bytes, distance 1 matches up to the limit.
    for (std::size_t d = 1; d <= farthest && best.length < limit; ++d) {
      std::size_t n = 0;
      while (n < limit && in[i + n] == in[i + n - d]) ++n;
      if (n > best.length) best = {static_cast<std::uint8_t>(n), static_cast<std::uint16_t>(d)};
    }
  }
  return matches;
}

// Control words and data bytes in the decoder's reading order: a new word's slot opens at
// the start and right after a word's sixteenth bit, before any data byte that follows.
class StreamWriter {
 public:
  StreamWriter() { OpenSlot(); }

  void Bit(unsigned bit) {
    word_ = static_cast<std::uint16_t>(word_ | (bit << (15 - used_)));
    // With literals only, the sixteenth flag fills the word, so the next slot precedes the
    // sixteenth literal's byte.
    if (++used_ == 16) {
      StoreWord();
      OpenSlot();
    }
  }
  void Byte(std::uint8_t byte) { out_.push_back(byte); }
  std::vector<std::uint8_t> Finish() {
    StoreWord();
    return std::move(out_);
  }

 private:
  void OpenSlot() {
    // An index, not a pointer, since out_ may reallocate before the word is stored.
    slot_ = out_.size();
    out_.insert(out_.end(), 2, 0);
    word_ = 0;
    used_ = 0;
  }
  void StoreWord() {
    out_[slot_] = static_cast<std::uint8_t>(word_);
    out_[slot_ + 1] = static_cast<std::uint8_t>(word_ >> 8);
  }

  std::vector<std::uint8_t> out_;
  std::size_t slot_ = 0;
  std::uint16_t word_ = 0;
  int used_ = 0;
};

void PutLittleEndian32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> EncodePicture(std::span<const std::uint8_t> input) {
  const std::vector<Match> matches = LongestMatches(input);
  // cost[i]: the fewest bits that encode input[i..]; length[i]: the token that starts there.
  const std::size_t n = input.size();
  std::vector<std::uint32_t> cost(n + 1, 0);
  std::vector<std::uint8_t> length(n, 1);
  // Backwards, because cost[i] needs the costs after it. On equal cost a match beats a literal and
  // a longer match a shorter one.
  for (std::size_t i = n; i-- > 0;) {
    cost[i] = kLiteralBits + cost[i + 1];
    for (std::size_t l = kMinMatch; l <= matches[i].length; ++l) {
      const std::uint32_t c = kMatchBits + cost[i + l];
      if (c <= cost[i]) {
        cost[i] = c;
        length[i] = static_cast<std::uint8_t>(l);
      }
    }
  }
  StreamWriter stream;
  for (std::size_t i = 0; i < n; i += length[i]) {
    if (length[i] == 1) {
      stream.Bit(0);
      stream.Byte(input[i]);
      continue;
    }
    const unsigned code = length[i] - kMinMatch;
    stream.Bit(1);
    stream.Bit((code >> 2) & 1);
    stream.Bit((code >> 1) & 1);
    stream.Bit(code & 1);
    // Distance 256 is stored as 0 and distance 1 as 255, so the whole range fits a byte.
    stream.Byte(static_cast<std::uint8_t>(kMaxDistance - matches[i].distance));
  }
  const std::vector<std::uint8_t> bits = stream.Finish();
  std::vector<std::uint8_t> record(video::kRecordHeaderBytes + bits.size());
  std::copy(bits.begin(), bits.end(), record.begin() + video::kRecordHeaderBytes);
  PutLittleEndian32(record, 0, static_cast<std::uint32_t>(record.size()));
  PutLittleEndian32(record, 4, static_cast<std::uint32_t>(n + video::kProduceCountBias));
  return record;
}

std::vector<std::uint8_t> BuildPicturePack(const std::vector<std::vector<std::uint8_t>>& records) {
  std::vector<std::uint8_t> pack(4 * records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    // The current size is where this record will start; with twelve records the first offset is
    // 48.
    PutLittleEndian32(pack, 4 * i, static_cast<std::uint32_t>(pack.size()));
    pack.insert(pack.end(), records[i].begin(), records[i].end());
  }
  pack.push_back(0);  // the spare byte
  return pack;
}

}  // namespace tidemark::tools
