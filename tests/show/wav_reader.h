// The samples of a 16-bit stereo WAV file as tidemark writes it (a 44-byte header).
#pragma once

#include <algorithm>
#include <cstddef>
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

inline bool Silent(const Wav& w, std::size_t frame) {
  return w.left[frame] == 0 && w.right[frame] == 0;
}

// The first frame with sound on either side; the frame count when nothing sounds.
inline std::size_t FirstSound(const Wav& w) {
  std::size_t first = 0;
  while (first < w.left.size() && Silent(w, first)) ++first;
  return first;
}

inline bool AnySound(const Wav& w) {
  return FirstSound(w) < w.left.size();
}

// The longest run of frames silent on both sides, from `from` on: a gap in the output.
// The longest run of silent frames from `from` to the last sound (the file goes on to the
// run's end, through the exit path, where the stopped player is silent).
inline std::size_t LongestSilence(const Wav& w, std::size_t from) {
  std::size_t last = w.left.size();
  while (last > from && Silent(w, last - 1)) --last;
  std::size_t run = 0, longest = 0;
  for (std::size_t i = from; i < last; ++i) {
    run = Silent(w, i) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

inline bool SidesDiffer(const Wav& w) {
  return w.left != w.right;
}

}  // namespace tidemark::testing
