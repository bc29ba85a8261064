/*
 * Encodes byte strings and decodes them with the program's own picture decoder, so encoder and
 * decoder are tested as a pair. Other tests bound the size of the encoded record for very regular
 * and for random input, and check that a pack built from several records gives each one back
 * unchanged.
 */
#include "tools/pack_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "video/picture_pack.h"

namespace tidemark::tools {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Encodes, checks the header and decodes back into a buffer with the spare bytes.
void ExpectRoundTrip(const Bytes& input, const std::string& name) {
  // The ASSERT below leaves only this helper, so the caller goes on with its next input.
  const Bytes record = EncodePicture(input);
  ASSERT_GE(record.size(), video::kRecordHeaderBytes) << name;
  EXPECT_EQ(video::ReadLittleEndian32(record, 0), record.size()) << name;
  EXPECT_EQ(video::ReadLittleEndian32(record, 4), input.size() + video::kProduceCountBias) << name;
  // The 0xCD filling makes a byte the decoder never wrote show up as a difference, unless the
  // input holds 0xCD there.
  Bytes out(input.size() + video::kDecodeSpareBytes, 0xCD);
  const video::DecodeResult r = video::DecodePicture(record, out);
  EXPECT_TRUE(r.complete) << name;
  EXPECT_EQ(r.produced, input.size()) << name;
  EXPECT_TRUE(std::equal(input.begin(), input.end(), out.begin())) << name;
}

TEST(EncodePicture, AdversarialInputsRoundTrip) {
  ExpectRoundTrip({}, "empty");
  ExpectRoundTrip({7}, "one byte");
  ExpectRoundTrip(Bytes(64'255, 0), "all zeros");
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  Bytes noise(64'255);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  ExpectRoundTrip(noise, "random bytes");
  Bytes runs;
  // The value is the length's low byte, so 255, 256 and 257 give runs of 255, 0 and 1.
  // Neighbouring runs always differ and cannot merge into a longer one.
  for (int length = 1; length <= 300; ++length) runs.insert(runs.end(), length, length & 0xFF);
  ExpectRoundTrip(runs, "runs of every length 1 to 300");
  Bytes period2(64'255);
  for (std::size_t i = 0; i < period2.size(); ++i) period2[i] = i & 1 ? 0x55 : 0xAA;
  ExpectRoundTrip(period2, "period 2");
  Bytes period257(20'000);  // repeats just beyond the window
  for (std::size_t i = 0; i < period257.size(); ++i)
    period257[i] = static_cast<std::uint8_t>(i % 257);
  ExpectRoundTrip(period257, "period 257");
}

TEST(EncodePicture, FlatRunsBecomeLongMatches) {
  // 64,255 zeros: one literal, then matches of 9 (12 bits each) and control words.
  const Bytes record = EncodePicture(Bytes(64'255, 0));
  // The product comes first, then the integer divisions: 771,060 / 9 / 8 is 10,709, and 100 bytes
  // of slack make the limit 10,809.
  EXPECT_LT(record.size(), 64'255u * 12 / 9 / 8 + 100);
  // Random bytes cost a ninth more than themselves.
  std::mt19937 random(1);
  Bytes noise(9'000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  EXPECT_LE(EncodePicture(noise).size(), 9'000u * 9 / 8 + 20);
}

TEST(BuildPicturePack, DirectoryRecordsAndSpareByte) {
  std::vector<Bytes> records;
  // Each record has its own length and fill value, so a directory entry that points at the wrong
  // record is noticed.
  for (int i = 0; i < 12; ++i) records.push_back(EncodePicture(Bytes(100 + i, i)));
  const Bytes pack = BuildPicturePack(records);
  // 48 directory bytes, four for each of the 12 records, and the spare byte.
  std::size_t total = 48 + 1;
  for (const Bytes& r : records) total += r.size();
  EXPECT_EQ(pack.size(), total);
  for (std::size_t i = 0; i < 12; ++i) {
    const auto record = video::LocateRecord(pack, i);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), records[i].begin(), records[i].end()));
  }
}

}  // namespace
}  // namespace tidemark::tools
