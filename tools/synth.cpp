/*
 * Makes sound samples in integer arithmetic. Sine, noise, envelope and filters yield one value per
 * call, and the buffer functions then shape a whole Signal. A phase is a 32-bit fraction of a
 * cycle, so an oscillator adds a step from PhaseStep or CyclesStep for each sample and lets the
 * sum wrap. Noise, Decay and the filters carry state from call to call, so their samples have to
 * be taken in order. Finish is the last stage, because it leaves the int32 Signal for 8-bit
 * output.
 */
#include "tools/synth.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tidemark::tools::synth {
namespace {

constexpr int kTableBits = 12;
constexpr int kTableSize = 1 << kTableBits;
constexpr int kQuarter = kTableSize / 4;
constexpr std::int64_t kHalfPiQ30 = 1'686'629'713;  // pi / 2 in Q30

// sin(r / kQuarter * pi / 2) for r in 0..kQuarter, by its Taylor series in Q30; the terms
// past x^17 are below one unit there.
std::int32_t QuarterSine(int r) {
  const std::int64_t x = r * kHalfPiQ30 / kQuarter;
  const std::int64_t x2 = (x * x) >> 30;
  std::int64_t term = x;
  std::int64_t sum = x;
  for (int k = 1; k <= 8; ++k) {
    // At r = kQuarter this product reaches about 4.5e18, against an int64 limit of 9.2e18, so the
    // format has room for hardly more than Q30.
    term = -((term * x2) >> 30) / ((2 * k) * (2 * k + 1));
    sum += term;
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>((sum + (1 << 14)) >> 15, kFullScale));
}

// One quarter wave is computed and mirrored into the other three. The extra last entry repeats the
// zero of entry 0, so Sine can read index + 1 without wrapping.
std::array<std::int32_t, kTableSize + 1> BuildTable() {
  std::array<std::int32_t, kTableSize + 1> t{};
  for (int i = 0; i <= kQuarter; ++i) {
    t[i] = QuarterSine(i);
    t[2 * kQuarter - i] = t[i];
    t[2 * kQuarter + i] = -t[i];
    t[kTableSize - i] = -t[i];
  }
  return t;
}

}  // namespace

std::int32_t Sine(std::uint32_t phase) {
  static const std::array<std::int32_t, kTableSize + 1> table = BuildTable();
  const std::uint32_t index = phase >> (32 - kTableBits);
  const std::int64_t fraction = (phase >> (16 - kTableBits)) & 0xFFFF;
  const std::int64_t a = table[index];
  const std::int64_t b = table[index + 1];
  return static_cast<std::int32_t>(a + (((b - a) * fraction) >> 16));
}

std::uint32_t PhaseStep(std::int64_t millihertz, std::uint32_t rate) {
  return static_cast<std::uint32_t>((millihertz << 32) / (std::int64_t{rate} * 1000));
}

std::uint32_t CyclesStep(std::uint32_t cycles, std::uint32_t samples) {
  // Four cycles in 256 samples give a step of 67,108,864, and 256 such steps bring the phase back
  // to exactly 0.
  return static_cast<std::uint32_t>((std::uint64_t{cycles} << 32) / samples);
}

std::int32_t Noise::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<std::int32_t>(state_ >> 16) - 32768;
}

// 45,426 is ln 2 in Q16: a half-life of 1,000 gives 45 and a factor of 65,491. The quotient must
// be at least 1 for the value to fall, so half-lives up to 45,426 work as decays.
Decay::Decay(std::uint32_t half_life)
    : factor_(kOne -
              std::min<std::int64_t>(45'426 / std::max<std::uint32_t>(half_life, 1), kOne - 1)) {}

std::int32_t Decay::Next() {
  const auto v = static_cast<std::int32_t>(value_ >> 14);
  value_ = (value_ * factor_) >> 16;
  return v;
}

std::int32_t LowPass::Next(std::int32_t x) {
  y_ += ((x - y_) * a_) >> 16;
  return static_cast<std::int32_t>(y_);
}

// Halving the phase step turns 2 pi fc / rate into pi fc / rate, and the 4 combines the formula's
// 2 with the change from Q15 to Q16. 1 kHz at 16 kHz gives 4 * 6,393 = 25,572. Until this is
// called f_ is 0 and the input comes out as high.
void StateVariable::SetCutoff(std::int64_t millihertz) {
  // f = 2 sin(pi fc / rate), kept below 1 for stability.
  f_ = std::min<std::int32_t>(4 * Sine(PhaseStep(millihertz, rate_) / 2), kOne - kOne / 8);
}

StateVariable::Out StateVariable::Next(std::int32_t x) {
  low_ += (f_ * band_) >> 16;
  // Uses the low_ just updated but the band_ of the previous sample; changing this order changes
  // the filter's response and stability.
  const std::int64_t high = x - low_ - ((q_ * band_) >> 16);
  band_ += (f_ * high) >> 16;
  return {static_cast<std::int32_t>(low_), static_cast<std::int32_t>(band_),
          static_cast<std::int32_t>(high)};
}

void BlockDc(Signal& s) {
  constexpr std::int64_t kPole = 65'022;  // Q16
  std::int64_t previous_in = 0;
  std::int64_t y = 0;
  for (std::int32_t& v : s) {
    y = v - previous_in + ((y * kPole) >> 16);
    previous_in = v;
    v = static_cast<std::int32_t>(y);
  }
}

void FadeIn(Signal& s, std::size_t samples) {
  samples = std::min(samples, s.size());
  for (std::size_t i = 0; i < samples; ++i) {
    s[i] = static_cast<std::int32_t>(std::int64_t{s[i]} * static_cast<std::int64_t>(i) /
                                     static_cast<std::int64_t>(samples));
  }
}

void FadeOut(Signal& s, std::size_t samples) {
  samples = std::min(samples, s.size());
  const std::size_t first = s.size() - samples;
  for (std::size_t i = 0; i < samples; ++i) {
    const auto left = static_cast<std::int64_t>(samples - 1 - i);
    s[first + i] = static_cast<std::int32_t>(std::int64_t{s[first + i]} * left /
                                             static_cast<std::int64_t>(samples));
  }
}

std::vector<std::int8_t> Finish(const Signal& s, int peak) {
  std::int64_t largest = 0;
  for (std::int32_t v : s) largest = std::max<std::int64_t>(largest, std::llabs(v));
  std::vector<std::int8_t> out(s.size(), 0);
  if (largest == 0) return out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::int64_t scaled = 2 * std::int64_t{s[i]} * peak;
    // Adding half the divisor with the sign of the value rounds halves away from zero: -50 with
    // largest 100 and peak 127 is -63.5 and becomes -64.
    const std::int64_t rounded = (scaled + (scaled < 0 ? -largest : largest)) / (2 * largest);
    out[i] = static_cast<std::int8_t>(rounded);
  }
  return out;
}

}  // namespace tidemark::tools::synth
