/*
 * Feeds hand-built records to the picture decoder and looks records up in a hand-built pack. A
 * record is an eight-byte header, total size then biased output count, followed by a stream in
 * which 16-bit little-endian control words, read from the top bit, are mixed with literal and
 * distance bytes. A 0 bit copies a literal; a 1 bit starts a match whose length bits follow and
 * whose distance is 256 minus its byte.
 */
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
