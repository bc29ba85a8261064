// The samples of a 16-bit stereo WAV file as tidemark writes it (a 44-byte header).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tidemark::testing {

struct Wav {
  int rate = 0;
  int channels = 0;
  int bits = 0;
  std::vector<std::int16_t> left, right;
};

inline Wav ParseWav(const std::string& bytes) {
  Wav w;
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0) {
    return w;
  }
  const auto u16 = [&](std::size_t at) {
    return static_cast<int>(static_cast<std::uint8_t>(bytes[at]) |
                            static_cast<std::uint8_t>(bytes[at + 1]) << 8);
  };
  w.channels = u16(22);
  w.rate = u16(24) | u16(26) << 16;
  w.bits = u16(34);
  for (std::size_t at = 44; at + 4 <= bytes.size(); at += 4) {
    w.left.push_back(static_cast<std::int16_t>(u16(at)));
    w.right.push_back(static_cast<std::int16_t>(u16(at + 2)));
  }
  return w;
}

}  // namespace tidemark::testing
