// Integer sound synthesis for the module generator. Signals are int32 buffers at a nominal
// full scale of +-32767 (they may exceed it before Finish scales them); frequencies are
// given in millihertz against the rate a sample is made for. Nothing here uses floating
// point, so the bytes are the same on every host and compiler.
#pragma once

#include <cstdint>
#include <vector>

namespace tidemark::tools::synth {

using Signal = std::vector<std::int32_t>;

inline constexpr std::int32_t kFullScale = 32767;
inline constexpr std::int32_t kOne = 1 << 16;  // Q16 1.0 for gains and envelope values

// sin(2 pi phase / 2^32) at full scale, from a 4,096-entry table with linear interpolation.
std::int32_t Sine(std::uint32_t phase);

// Phase step per sample for `millihertz` at `rate` samples per second.
std::uint32_t PhaseStep(std::int64_t millihertz, std::uint32_t rate);
// Phase step for exactly `cycles` cycles in `samples` samples (a power of two), so a loop
// of that many samples holds whole cycles of every partial.
std::uint32_t CyclesStep(std::uint32_t cycles, std::uint32_t samples);

// A 32-bit xorshift generator: uniform noise at full scale.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed == 0 ? 1 : seed) {}
  std::int32_t Next();

 private:
  std::uint32_t state_;
};

// Exponential decay: value starts at kOne and halves every `half_life` samples (approximately;
// the per-sample factor is 1 - ln 2 / half_life in Q16).
class Decay {
 public:
  explicit Decay(std::uint32_t half_life);
  std::int32_t Next();  // the value, then one step down

 private:
  std::int64_t value_ = std::int64_t{kOne} << 14;  // Q30
  std::int64_t factor_;                            // Q16
};

// One-pole low-pass; `coefficient` in Q16 (kOne passes everything).
class LowPass {
 public:
  explicit LowPass(std::int32_t coefficient) : a_(coefficient) {}
  std::int32_t Next(std::int32_t x);

 private:
  std::int64_t y_ = 0;
  std::int32_t a_;
};

// A state-variable filter (two integrators); cutoff in millihertz, damping in Q16 (kOne is
// gentle, small values ring).
class StateVariable {
 public:
  StateVariable(std::uint32_t rate, std::int32_t damping) : rate_(rate), q_(damping) {}
  void SetCutoff(std::int64_t millihertz);
  struct Out {
    std::int32_t low, band, high;
  };
  Out Next(std::int32_t x);

 private:
  std::uint32_t rate_;
  std::int32_t q_;
  std::int32_t f_ = 0;  // Q16
  std::int64_t low_ = 0;
  std::int64_t band_ = 0;
};

// y * gain >> 16 with gain in Q16.
inline std::int32_t Scale(std::int32_t y, std::int64_t gain) {
  return static_cast<std::int32_t>((y * gain) >> 16);
}

// Removes DC with a gentle first-order high-pass (about 20 Hz at 16 kHz).
void BlockDc(Signal& s);
// Linear fades over the first and last `samples` samples.
void FadeIn(Signal& s, std::size_t samples);
void FadeOut(Signal& s, std::size_t samples);
// Scales so that the largest magnitude becomes `peak` (1..127), rounding to nearest, and
// converts to signed 8-bit.
std::vector<std::int8_t> Finish(const Signal& s, int peak);

}  // namespace tidemark::tools::synth
