// What a sound card gives the host: 16-bit stereo frames at the card's own rate, rendered
// on request up to a moment of machine time. The host converts them to the rate of its
// audio device or its WAV file.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace tidemark::platform {

class CardOutput {
 public:
  virtual ~CardOutput() = default;
  // Frames per second the card produces now.
  virtual int FrameRate() const = 0;
  // Renders up to machine time `t` and appends every frame not taken yet to `out`, left
  // and right interleaved.
  virtual void Pull(Clocks t, std::vector<std::int16_t>& out) = 0;
};

}  // namespace tidemark::platform
