// Fuzzes the picture decoder with arbitrary records: the input is the record itself,
// header included. The output buffer is exactly the produce count plus the 8 spare bytes
// (capped at 64 KB), so the address sanitizer sees any write past it; a complete decode
// produces the count and at most 8 bytes more.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "video/picture_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tidemark::video;
  const std::vector<std::uint8_t> record(data, data + size);  // exactly as long as the input
  std::uint32_t target = 0;
  if (size >= kRecordHeaderBytes) {
    const std::uint32_t field = ReadLittleEndian32(record, 4);
    target = field >= kProduceCountBias ? field - kProduceCountBias : 0;
  }
  const std::size_t capacity =
      std::min<std::size_t>(std::size_t{target} + kDecodeSpareBytes, 65'536);
  std::vector<std::uint8_t> out(capacity);
  const DecodeResult r = DecodePicture(record, out);
  FUZZ_CHECK(r.produced <= capacity);
  if (r.complete) {
    FUZZ_CHECK(r.produced >= target && r.produced <= target + kDecodeSpareBytes);
  }
  std::vector<std::uint8_t> again(capacity);
  FUZZ_CHECK(DecodePicture(record, again).produced == r.produced);
  FUZZ_CHECK(std::equal(out.begin(), out.begin() + r.produced, again.begin()));
  return 0;
}
