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
  // `frames` interleaved left, right; `rate` in frames per second of machine time, exact
  // (a time-constant rate such as 1,000,000 / 45 is not rounded), so that a host
  // converting at this rate keeps the machine's time.
  virtual void Play(std::span<const std::int16_t> frames, double rate) = 0;
  // A card whose own samples are bytes (the Sound Blaster's 8-bit unsigned DMA output)
  // also hands them over as it plays them, before any level is applied: `channels`
  // interleaved, `rate` frames per second as above. Frames and bytes describe the same
  // stretch of time. Hosts that want no conversion at all record these.
  virtual void PlayBytes(std::span<const std::uint8_t> /*bytes*/, int /*channels*/,
                         double /*rate*/) {}
};

}  // namespace tidemark::platform
