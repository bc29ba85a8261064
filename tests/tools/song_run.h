// Plays a module image through one path's sequencer on the host, one tick at a time, and
// an estimate of what the Sound Blaster path's software mixer makes of it: mono, the
// mixer's volume table and signed saturation, without the card and its DMA ring.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/machine/machine.h"
#include "music/gus/gus_sequencer.h"
#include "music/sb/sb_sequencer.h"
#include "tests/support/fake_host.h"

namespace tidemark::testing {

class SongRun {
 public:
  SongRun(std::span<const std::uint8_t> image, music::PlayerPath path);

  music::Sequencer& seq() { return *seq_; }
  // The SB path's sequencer; null on the GUS path.
  music::SbSequencer* sb() { return sb_; }
  const music::ModuleHeader& header() const { return header_; }
  const music::LoadedModule& module() const { return module_; }
  int columns() const { return columns_; }
  // The bytes of sample s (1..31).
  std::span<const std::int8_t> SampleBytes(int s) const;

 private:
  FakeHost host_;
  std::unique_ptr<platform::Machine> machine_;
  music::ModuleHeader header_;
  std::vector<std::uint8_t> store_;
  std::vector<std::int8_t> sampleData_;
  std::vector<std::uint32_t> sampleAt_;  // offset of sample s in sampleData_
  music::LoadedModule module_;
  music::MusicClock clock_;
  std::unique_ptr<music::Sequencer> seq_;
  music::SbSequencer* sb_ = nullptr;
  int columns_ = 0;
};

struct MixLevels {
  std::uint64_t samples = 0;
  std::uint64_t saturated = 0;  // output samples where the signed sum overflowed
  int peak = 0;                 // largest magnitude, of 128
  int largestSum = 0;           // largest magnitude the channels summed to before saturation
  double rms = 0;               // of 128
};

// Renders `ticks` ticks of a started SB-path run at `rate` samples per second, advancing
// the channels as the mixer does.
MixLevels EstimateSbMix(music::SbSequencer& seq, const SongRun& run, int ticks,
                        std::uint16_t rate);

}  // namespace tidemark::testing
