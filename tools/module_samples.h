// The seventeen instruments of the soundtrack, synthesised from nothing but integer
// arithmetic (a fixed-point sine table, a shift-register noise source, one-pole and
// state-variable filters, exponential envelopes), so every run makes the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tidemark::tools {

struct ModuleSample {
  char letter;               // how the song's notation names it
  std::string name;          // the header's 22-byte name field
  std::uint16_t homePeriod;  // the note period at which it plays at the rate it was made for
  std::uint8_t volume;       // default volume 0..64
  std::vector<std::int8_t> data;
  std::uint32_t loopStart = 0;  // bytes; both 0 for a sample that does not loop
  std::uint32_t loopLength = 0;
};

// Sample 1 first; the order is the module's sample order.
std::vector<ModuleSample> MakeModuleSamples();

}  // namespace tidemark::tools
