#include "video/picture_pack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemark::video {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A record around a hand-written stream, its size and produce count in the header.
Bytes Record(std::uint32_t count, const Bytes& stream) {
  Bytes r(8 + stream.size());
  const auto put = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // The size field counts the header too: a four-byte stream gives 12.
  put(0, static_cast<std::uint32_t>(8 + stream.size()));
  put(4, count + kProduceCountBias);
  std::copy(stream.begin(), stream.end(), r.begin() + 8);
  return r;
}

TEST(DecodePicture, LengthNineDistanceOneAfterALiteralRepeatsIt) {
  // Bits 0 (literal) 1 111 (length 9); distance byte 0xFF is 1.
  const Bytes record = Record(10, {0x00, 0x78, 'x', 0xFF});
  Bytes out(18, 0);
  const DecodeResult r = DecodePicture(record, out);
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.produced, 10u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 10), "xxxxxxxxxx");
  EXPECT_EQ(out[10], 0);
}

// One literal and a match of 9 make 10 bytes where 5 were asked for. The match is finished, not
// cut at the count, so the output needs room beyond it.
TEST(DecodePicture, TheLastMatchRunsPastTheCountIntoTheSpareBytes) {
  const Bytes record = Record(5, {0x00, 0x78, 'x', 0xFF});
  Bytes out(5 + kDecodeSpareBytes, 0);
  const DecodeResult r = DecodePicture(record, out);
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.produced, 10u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 10), "xxxxxxxxxx");
  // Without room for the spare bytes nothing is decoded.
  Bytes tight(5 + kDecodeSpareBytes - 1, 0);
  EXPECT_FALSE(DecodePicture(record, tight).complete);
  EXPECT_EQ(tight, Bytes(tight.size(), 0));
}

TEST(DecodePicture, AControlWordSpentMidTokenIsReplacedBeforeItsOtherBitsAndItsByte) {
  // Fifteen literals, then the word's last bit starts a match; the next word follows at
  // once and gives length 3 (bits 001), then the distance byte 0xFE (2).
  Bytes stream = {0x01, 0x00};
  for (int i = 0; i < 15; ++i) stream.push_back(static_cast<std::uint8_t>('a' + i));
  stream.insert(stream.end(), {0x00, 0x20, 0xFE});
  Bytes out(18 + kDecodeSpareBytes, 0);
  const DecodeResult r = DecodePicture(Record(18, stream), out);
  EXPECT_TRUE(r.complete);
  // The fifteen literals end in n, o; copying 3 bytes from 2 back gives n, o, then the n just
  // written.
  EXPECT_EQ(std::string(out.begin(), out.begin() + 18), "abcdefghijklmnonon");
}

TEST(DecodePicture, TheNextWordComesBeforeTheByteOfTheTokenThatSpentTheLast) {
  // Sixteen literals: the second control word stands before the sixteenth byte.
  Bytes stream = {0x00, 0x00};
  for (int i = 0; i < 15; ++i) stream.push_back(static_cast<std::uint8_t>(i));
  // A decoder that took the sixteenth byte before the new control word would store 0x00, and
  // out[15] would not be 15.
  stream.insert(stream.end(), {0x00, 0x00, 15});
  Bytes out(16 + kDecodeSpareBytes, 0xAA);
  const DecodeResult r = DecodePicture(Record(16, stream), out);
  EXPECT_TRUE(r.complete);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], i);
}

TEST(DecodePicture, RecordsItCannotReadBackAreIncomplete) {
  const struct {
    const char* name;
    Bytes record;
  } cases[] = {
      {"a first match with distance 1", Record(4, {0x80, 0x00, 0xFF})},
      {"the stream ends early", Record(4, {0x00, 0x00, 'a', 'b'})},
      {"a count past the output", Record(100, {0x00, 0x78, 'x', 0xFF})},
      {"a count field below 48",
       [] {
         Bytes r = Record(0, {0x00, 0x00});
         // A count of 0 is stored as the bias alone, so 47 in the low byte leaves a field that
         // would go below zero once the bias is taken off.
         r[4] = 47;
         return r;
       }()},
      {"no header", Bytes{1, 2, 3}},
  };
  for (const auto& c : cases) {
    Bytes out(64, 0);
    EXPECT_FALSE(DecodePicture(c.record, out).complete) << c.name;
  }
}

// Writes a stream token by token as the decoder reads it: a control word before the first
// token, and the next one at once wherever a token takes a word's last bit.
class StreamWriter {
 public:
  void Literal(std::uint8_t byte) {
    Bit(0);
    stream_.push_back(byte);
    plain_.push_back(byte);
  }
  void Match(unsigned length, unsigned distance) {
    Bit(1);
    const unsigned v = length - kMinMatch;
    for (const int shift : {2, 1, 0}) Bit((v >> shift) & 1);
    stream_.push_back(static_cast<std::uint8_t>(kMaxDistance - distance));  // 256 as 0
    for (unsigned i = 0; i < length; ++i) plain_.push_back(plain_[plain_.size() - distance]);
  }
  Bytes Stream() const {
    Bytes s = stream_;
    s[word_at_] = static_cast<std::uint8_t>(word_);
    s[word_at_ + 1] = static_cast<std::uint8_t>(word_ >> 8);
    return s;
  }
  const Bytes& plain() const { return plain_; }  // what the tokens decode to

 private:
  void Bit(unsigned b) {
    word_ = static_cast<std::uint16_t>(word_ | b << (15 - bits_));
    if (++bits_ < 16) return;
    stream_[word_at_] = static_cast<std::uint8_t>(word_);
    stream_[word_at_ + 1] = static_cast<std::uint8_t>(word_ >> 8);
    word_at_ = stream_.size();
    stream_.insert(stream_.end(), {0, 0});
    word_ = 0;
    bits_ = 0;
  }
  Bytes stream_ = {0, 0};
  std::size_t word_at_ = 0;
  std::uint16_t word_ = 0;
  int bits_ = 0;
  Bytes plain_;
};

// A match may reach back to the very first byte: a distance equal to what is decoded so
// far, short or long, near the end of the record or well before it (where the decoder
// moves whole blocks), up to the longest distance, 256. One byte further back is refused.
TEST(DecodePicture, AMatchReachesBackToTheFirstByteAndNoFurther) {
  struct Case {
    const char* name;
    int literals;
    std::vector<unsigned> lengths;  // each match's distance is everything decoded before it
  };
  const Case cases[] = {
      {"three back at the end", 3, {3}},
      {"one back", 1, {9, 2}},
      {"twenty back, then each match from the start again", 20, {9, 9, 9, 5, 9, 9, 9, 9}},
      {"the longest distance", 256, {9, 9}},
  };
  for (const Case& c : cases) {
    StreamWriter w;
    for (int i = 0; i < c.literals; ++i) w.Literal(static_cast<std::uint8_t>(i * 37 + 11));
    for (const unsigned length : c.lengths) {
      if (w.plain().size() > kMaxDistance) break;
      w.Match(length, static_cast<unsigned>(w.plain().size()));
    }
    const Bytes want = w.plain();
    const auto count = static_cast<std::uint32_t>(want.size());
    Bytes out(count + kDecodeSpareBytes, 0xAA);
    const DecodeResult r = DecodePicture(Record(count, w.Stream()), out);
    EXPECT_TRUE(r.complete) << c.name;
    EXPECT_EQ(r.produced, count) << c.name;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + count), want) << c.name;
  }
  // A distance one past what is decoded: refused, in a record that is whole otherwise,
  // whether the block path or the byte path would read it.
  for (const int literals : {3, 20, 255}) {
    StreamWriter w;
    for (int i = 0; i < literals; ++i) w.Literal(static_cast<std::uint8_t>(i));
    w.Match(9, 1);
    const std::size_t distance_at = w.Stream().size() - 1;
    for (int i = 0; i < 30; ++i) w.Literal(7);
    Bytes stream = w.Stream();
    stream[distance_at] = static_cast<std::uint8_t>(kMaxDistance - (literals + 1));
    const auto count = static_cast<std::uint32_t>(w.plain().size());
    Bytes out(count + kDecodeSpareBytes, 0);
    EXPECT_TRUE(DecodePicture(Record(count, w.Stream()), out).complete) << literals;
    EXPECT_FALSE(DecodePicture(Record(count, stream), out).complete) << literals << " literals";
  }
}

TEST(LocateRecord, DirectoryOffsetsAndRecordSizes) {
  Bytes pack(kPackDirectoryBytes, 0);
  for (std::size_t page = 0; page < kPageCount; ++page) {
    const Bytes r = Record(static_cast<std::uint32_t>(page), {0x00, 0x00});
    const auto at = static_cast<std::uint32_t>(pack.size());
    for (int i = 0; i < 4; ++i) pack[page * 4 + i] = static_cast<std::uint8_t>(at >> (8 * i));
    pack.insert(pack.end(), r.begin(), r.end());
  }
  // This byte belongs to no record. The last record must still measure 10, so its length has to
  // come from its header and not from the end of the pack.
  pack.push_back(0);
  for (std::size_t page = 0; page < kPageCount; ++page) {
    const auto record = LocateRecord(pack, page);
    ASSERT_EQ(record.size(), 10u);
    EXPECT_EQ(record.data(), pack.data() + kPackDirectoryBytes + 10 * page);
    EXPECT_EQ(ReadLittleEndian32(record, 4), page + kProduceCountBias);
  }
  EXPECT_TRUE(LocateRecord(pack, kPageCount).empty());
  EXPECT_TRUE(LocateRecord(Bytes(10, 0), 0).empty());
}

}  // namespace
}  // namespace tidemark::video
