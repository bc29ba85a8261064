// The Sound Blaster player's state, one byte: it decides the mixer's run size (nominal
// before Playing, following the DMA position from Playing on) and the muting in Ended and
// Paused.
#pragma once

#include <cstdint>

namespace tidemark::music {

enum class PlayerState : std::uint8_t {
  kStopped = 0,
  kPrimed = 1,
  kPlaying = 2,
  kEnded = 3,
  kPaused = 4,
};

}  // namespace tidemark::music
