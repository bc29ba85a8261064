// Where an emulated sound card's output goes: signed 16-bit stereo frames (left, right) at
// the card's own rate, in the order the card plays them, on the sound side. The host turns
// every card's frames into its device rate and sums them.
#pragma once

#include <cstdint>
#include <span>

namespace tidemark::platform {

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // `frames` interleaved left, right; `rate` in frames per second.
  virtual void Play(std::span<const std::int16_t> frames, int rate) = 0;
};

}  // namespace tidemark::platform
