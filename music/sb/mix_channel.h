// What the software mixer plays for one module channel: written by the SB sequencer at
// note triggers and effect updates, and by the mixer as it advances through the sample.
#pragma once

#include <cstdint>

namespace tidemark::music {

struct MixChannel {
  std::uint32_t sample = 0;  // linear address of the sample's bytes; 0 = none (silent)
  std::uint16_t position = 0;
  std::uint8_t fraction = 0;
  std::uint16_t step = 0;   // 8.8: high byte whole bytes a slot, low byte the fraction
  std::uint8_t volume = 0;  // 0..64, the output volume
  std::uint16_t end = 0;    // the sample length at a note, the loop end after a wrap
  std::uint16_t loopStart = 0;
  std::uint16_t loopEnd = 0;  // 0 = no loop
};

}  // namespace tidemark::music
