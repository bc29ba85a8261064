#include "tools/module_samples.h"

#include <algorithm>
#include <array>

#include "tools/synth.h"

namespace tidemark::tools {
namespace {

using synth::Signal;

// The players' clock: a sample played at period p runs at kClock / p samples per second.
constexpr std::uint32_t kClock = 3'579'540;
// Home periods: C-2 (8,363 Hz), G-2 (12,560 Hz), C-3 (16,727 Hz).
constexpr std::uint16_t kC2 = 428;
constexpr std::uint16_t kG2 = 285;
constexpr std::uint16_t kC3 = 214;

constexpr std::uint32_t RateOf(std::uint16_t period) {
  return kClock / period;
}

// Pitched instruments hold one cycle of their root in this many samples, so note C-2 sounds
// 261.3 Hz (the bass: 64 samples, an octave lower).
constexpr std::uint32_t kCycle = 32;
constexpr std::uint32_t kBassCycle = 64;

std::int32_t Mix(std::int64_t a, std::int64_t b) {
  return static_cast<std::int32_t>(a + b);
}

// A sine whose frequency glides from `from` to `to` millihertz, the distance halving every
// `half_life` samples; `amp_half_life` shapes its level the same way.
Signal Sweep(std::size_t n, std::uint32_t rate, std::int64_t from, std::int64_t to,
             std::uint32_t half_life, std::uint32_t amp_half_life) {
  Signal s(n);
  synth::Decay pitch(half_life);
  synth::Decay level(amp_half_life);
  std::uint32_t phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t mhz = to + (((from - to) * pitch.Next()) >> 16);
    s[i] = synth::Scale(synth::Sine(phase), level.Next());
    phase += synth::PhaseStep(mhz, rate);
  }
  return s;
}

// Noise through a state-variable filter, shaped by a decay: `band` picks the band-pass
// output, otherwise the high-pass.
Signal FilteredNoise(std::size_t n, std::uint32_t rate, std::uint32_t seed, std::int64_t cutoff,
                     std::int32_t damping, bool band, std::uint32_t half_life) {
  Signal s(n);
  synth::Noise noise(seed);
  synth::StateVariable filter(rate, damping);
  filter.SetCutoff(cutoff);
  synth::Decay level(half_life);
  for (std::size_t i = 0; i < n; ++i) {
    const synth::StateVariable::Out o = filter.Next(noise.Next());
    s[i] = synth::Scale(band ? o.band : o.high, level.Next());
  }
  return s;
}

void AddScaled(Signal& to, const Signal& from, std::int32_t gain, std::size_t at = 0) {
  for (std::size_t i = 0; i < from.size() && at + i < to.size(); ++i) {
    to[at + i] = Mix(to[at + i], synth::Scale(from[i], gain));
  }
}

// Harmonics 1..count of a root with `cycle` samples per period, harmonic h at gain
// base(h) x brightness^(h - 1); the brightness moves linearly from `bright_from` to
// `bright_to` over the first `morph` samples and then stays. Every phase starts at 0, so the
// sum is 0 at each multiple of `cycle` and a loop cut there joins without a step.
Signal Harmonics(std::size_t n, std::uint32_t cycle, int count, const std::int32_t* base,
                 std::int32_t bright_from, std::int32_t bright_to, std::size_t morph) {
  Signal s(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t t = std::min(i, morph);
    const std::int64_t bright =
        bright_from + (std::int64_t{bright_to - bright_from} * static_cast<std::int64_t>(t)) /
                          static_cast<std::int64_t>(morph);
    std::int64_t power = synth::kOne;
    std::int64_t sum = 0;
    for (int h = 1; h <= count; ++h) {
      const auto phase = static_cast<std::uint32_t>(synth::CyclesStep(h, cycle) * i);
      sum += (synth::Sine(phase) * ((base[h - 1] * power) >> 16)) >> 16;
      power = (power * bright) >> 16;
    }
    s[i] = static_cast<std::int32_t>(sum);
  }
  return s;
}

// A chord voice: a slightly detuned pair of sawtooth-like tones at `ratio` (thousandths) of
// the root, harmonics limited below 0.45 of the rate, brightness falling with `bright`.
void AddSawVoice(Signal& s, std::uint32_t rate, std::int64_t root_mhz, std::int64_t ratio,
                 std::int32_t gain, std::uint32_t bright_half_life) {
  for (const std::int64_t detune : {996, 1004}) {
    const std::int64_t mhz = root_mhz * ratio / 1000 * detune / 1000;
    for (int h = 1; h <= 12; ++h) {
      if (mhz * h > std::int64_t{rate} * 450) break;
      const std::uint32_t step = synth::PhaseStep(mhz * h, rate);
      synth::Decay bright(bright_half_life / static_cast<std::uint32_t>(h));
      std::uint32_t phase = 0;
      for (std::int32_t& v : s) {
        v = Mix(v, synth::Scale(synth::Sine(phase), std::int64_t{gain} * bright.Next() / h >> 16));
        phase += step;
      }
    }
  }
}

// Multiplies by an attack of `attack` samples and a decay.
void Envelope(Signal& s, std::size_t attack, std::uint32_t half_life) {
  synth::Decay level(half_life);
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::int64_t g = level.Next();
    if (i < attack) g = g * static_cast<std::int64_t>(i) / static_cast<std::int64_t>(attack);
    s[i] = synth::Scale(s[i], g);
  }
}

// Drums and effects: DC removed, short fades so neither end clicks.
std::vector<std::int8_t> FinishOneShot(Signal s, std::size_t fade_in, std::size_t fade_out,
                                       int peak) {
  synth::BlockDc(s);
  synth::FadeIn(s, fade_in);
  synth::FadeOut(s, fade_out);
  return synth::Finish(s, peak);
}

// A thump: a sine gliding down to its pitch under a short burst of band-passed noise.
struct Thump {
  std::size_t length;
  std::uint16_t home;
  std::int64_t from, to;  // millihertz
  std::uint32_t glide, decay;
  std::size_t noise;
  std::uint32_t seed;
  std::int64_t cutoff;
  std::uint32_t noise_decay;
  std::int32_t noise_gain;
  std::size_t fade_out;
  int peak;
};

std::vector<std::int8_t> MakeThump(const Thump& t) {
  const std::uint32_t rate = RateOf(t.home);
  Signal s = Sweep(t.length, rate, t.from, t.to, t.glide, t.decay);
  AddScaled(s, FilteredNoise(t.noise, rate, t.seed, t.cutoff, synth::kOne, true, t.noise_decay),
            t.noise_gain);
  return FinishOneShot(s, 6, t.fade_out, t.peak);
}

constexpr Thump kKick = {2800, kC2,       170'000, 46'000,          160, 700, 200,
                         11,   2'500'000, 24,      synth::kOne / 3, 240, 124};
constexpr Thump kTom = {2400, kC2,     175'000, 98'000,          520, 560, 2400,
                        61,   900'000, 120,     synth::kOne / 4, 300, 118};
// A low boom for the big moments.
constexpr Thump kImpact = {3000, kC2,     110'000, 34'000,          400, 1200, 3000,
                           79,   700'000, 150,     synth::kOne / 2, 400, 122};

std::vector<std::int8_t> Snare() {
  const std::uint32_t rate = RateOf(kG2);
  Signal s = Sweep(3200, rate, 240'000, 185'000, 300, 330);
  AddScaled(s, Sweep(3200, rate, 360'000, 330'000, 300, 260), synth::kOne / 2);
  AddScaled(s, FilteredNoise(3200, rate, 23, 4'800'000, synth::kOne, true, 1000),
            synth::kOne * 3 / 2);
  return FinishOneShot(s, 4, 320, 118);
}

// Hi-hats: high-passed noise with a faint metallic cluster of inharmonic partials.
Signal Hat(std::size_t n, std::uint32_t half_life, std::uint32_t seed) {
  const std::uint32_t rate = RateOf(kC3);
  Signal s = FilteredNoise(n, rate, seed, 7'200'000, synth::kOne, false, half_life);
  for (const std::int64_t mhz : {3'140'000, 4'270'000, 5'390'000, 6'810'000}) {
    AddScaled(s, Sweep(n, rate, mhz, mhz, 1, half_life), synth::kOne / 10);
  }
  return s;
}

std::vector<std::int8_t> ClosedHat() {
  return FinishOneShot(Hat(900, 110, 31), 2, 120, 110);
}
std::vector<std::int8_t> OpenHat() {
  return FinishOneShot(Hat(3000, 620, 37), 2, 700, 110);
}

// A crash with a kick's thump under it, for downbeats that need both in one channel.
std::vector<std::int8_t> Crash() {
  const std::uint32_t rate = RateOf(kG2);
  Signal s = FilteredNoise(8000, rate, 41, 4'300'000, synth::kOne, false, 2100);
  AddScaled(s, FilteredNoise(8000, rate, 43, 8'100'000, synth::kOne / 2, true, 1500),
            synth::kOne / 2);
  AddScaled(s, Sweep(3000, rate, 150'000, 48'000, 240, 640), synth::kOne * 3 / 2);
  return FinishOneShot(s, 8, 1600, 120);
}

// Three quick bursts and a tail of band-passed noise.
std::vector<std::int8_t> Clap() {
  const std::uint32_t rate = RateOf(kG2);
  Signal s(2600);
  const Signal burst = FilteredNoise(130, rate, 53, 1'300'000, synth::kOne / 2, true, 45);
  for (std::size_t at : {0u, 130u, 260u}) AddScaled(s, burst, synth::kOne, at);
  AddScaled(s, FilteredNoise(2210, rate, 59, 1'200'000, synth::kOne / 2, true, 420), synth::kOne,
            390);
  return FinishOneShot(s, 3, 300, 118);
}

// Looping tones: an attack whose brightness settles, then a loop of whole cycles in which
// nothing changes. `cycle` divides both parts, so the loop starts and ends at a zero of
// every harmonic.
ModuleSample LoopedTone(char letter, const char* name, std::uint8_t volume, std::uint32_t cycle,
                        std::size_t attack, std::size_t loop, int count, const std::int32_t* base,
                        std::int32_t bright_from, std::int32_t bright_to, int peak) {
  Signal s = Harmonics(attack + loop, cycle, count, base, bright_from, bright_to, attack);
  synth::FadeIn(s, cycle / 2);
  return {letter,
          name,
          kC2,
          volume,
          synth::Finish(s, peak),
          static_cast<std::uint32_t>(attack),
          static_cast<std::uint32_t>(loop)};
}

ModuleSample Bass() {
  static constexpr std::array<std::int32_t, 14> kBase = {98'000, 36'000, 21'000, 16'000, 13'000,
                                                         11'000, 9'400,  8'200,  7'300,  6'500,
                                                         5'900,  5'400,  5'000,  4'700};
  return LoopedTone('b', "bass", 46, kBassCycle, 1536, 512, 14, kBase.data(), 57'000, 30'000, 116);
}

ModuleSample Lead() {
  // Odd harmonics strong, even ones faint: a hollow, reedy square.
  static constexpr std::array<std::int32_t, 11> kBase = {
      65'536, 9'000, 21'800, 4'000, 13'100, 2'700, 9'400, 2'000, 7'300, 1'600, 6'000};
  return LoopedTone('l', "lead", 38, kCycle, 1024, 1024, 11, kBase.data(), 65'536, 46'000, 112);
}

// The pad: root, fifth and octave, each with a partner one cycle per loop higher, so the
// 8,192-sample loop beats slowly and holds whole cycles of everything.
ModuleSample Pad() {
  constexpr std::uint32_t kLoop = 8192;
  constexpr std::uint32_t kRootCycles = kLoop / kCycle;  // 256
  static constexpr std::array<std::int32_t, 6> kHarmonic = {65'536, 29'000, 16'000,
                                                            9'800,  6'400,  4'400};
  Signal s(kLoop);
  for (const std::uint32_t cycles : {kRootCycles, kRootCycles * 3 / 2, kRootCycles * 2}) {
    for (const std::uint32_t detune : {0u, 1u}) {
      for (std::uint32_t h = 1; h <= kHarmonic.size(); ++h) {
        const std::uint32_t step = synth::CyclesStep((cycles + detune) * h, kLoop);
        const std::int32_t gain =
            cycles == kRootCycles * 2 ? kHarmonic[h - 1] / 2 : kHarmonic[h - 1];
        std::uint32_t phase = 0;
        for (std::int32_t& v : s) {
          v = Mix(v, synth::Scale(synth::Sine(phase), gain));
          phase += step;
        }
      }
    }
  }
  return {'p', "pad", kC2, 40, synth::Finish(s, 100), 0, kLoop};
}

// Chord stabs: three detuned voices and the root an octave up, a quick attack and a decay.
std::vector<std::int8_t> Stab(std::int64_t third) {
  const std::uint32_t rate = RateOf(kC2);
  const std::int64_t root = std::int64_t{rate} * 1000 / kCycle;
  Signal s(3072);
  AddSawVoice(s, rate, root, 1000, synth::kOne, 1800);
  AddSawVoice(s, rate, root, third, synth::kOne, 1800);
  AddSawVoice(s, rate, root, 1500, synth::kOne, 1800);
  AddSawVoice(s, rate, root, 2000, synth::kOne / 2, 1200);
  Envelope(s, 24, 1500);
  return FinishOneShot(s, 0, 400, 112);
}

// A plucked string: every harmonic decays, the higher ones faster.
std::vector<std::int8_t> Pluck() {
  Signal s(2048);
  for (std::uint32_t h = 1; h <= 10; ++h) {
    const std::uint32_t step = synth::CyclesStep(h, kCycle);
    synth::Decay level(1500 / h);
    std::uint32_t phase = 0;
    for (std::int32_t& v : s) {
      v = Mix(v, synth::Scale(synth::Sine(phase), std::int64_t{level.Next()} / h));
      phase += step;
    }
  }
  return FinishOneShot(s, 8, 300, 110);
}

// A bell: inharmonic partials, each with its own decay.
std::vector<std::int8_t> Bell() {
  const std::uint32_t rate = RateOf(kC2);
  const std::int64_t root = std::int64_t{rate} * 1000 / kCycle;
  struct Partial {
    std::int64_t ratio;  // thousandths of the root
    std::int32_t gain;
    std::uint32_t half_life;
  };
  static constexpr std::array<Partial, 5> kPartials = {{{1000, 65'536, 1500},
                                                        {2000, 20'000, 1000},
                                                        {2760, 32'000, 700},
                                                        {5400, 16'000, 420},
                                                        {8930, 8'000, 260}}};
  Signal s(3000);
  for (const Partial& p : kPartials) {
    AddScaled(s, Sweep(3000, rate, root * p.ratio / 1000, root * p.ratio / 1000, 1, p.half_life),
              p.gain);
  }
  return FinishOneShot(s, 8, 400, 108);
}

// A rising sweep: band-passed noise whose centre climbs, over a climbing tone, growing louder.
std::vector<std::int8_t> Riser() {
  const std::uint32_t rate = RateOf(kC2);
  constexpr std::size_t kLength = 6144;
  Signal s(kLength);
  synth::Noise noise(71);
  synth::StateVariable filter(rate, synth::kOne / 3);
  std::uint32_t phase = 0;
  for (std::size_t i = 0; i < kLength; ++i) {
    const auto t = static_cast<std::int64_t>(i);
    const std::int64_t ramp = t * t / static_cast<std::int64_t>(kLength);  // 0..kLength
    filter.SetCutoff(300'000 + ramp * 3'300'000 / static_cast<std::int64_t>(kLength));
    const std::int64_t tone_mhz = 200'000 + ramp * 1'000'000 / static_cast<std::int64_t>(kLength);
    const std::int64_t level = synth::kOne / 10 + t * (synth::kOne * 9 / 10) / kLength;
    const std::int32_t v = filter.Next(noise.Next()).band + synth::Sine(phase) / 4;
    s[i] = synth::Scale(v, level);
    phase += synth::PhaseStep(tone_mhz, rate);
  }
  return FinishOneShot(s, 16, 256, 110);
}

// A cymbal played backwards: it swells and stops, for the beat before a downbeat.
std::vector<std::int8_t> ReverseCymbal() {
  const std::uint32_t rate = RateOf(kG2);
  Signal forward = FilteredNoise(4096, rate, 83, 5'000'000, synth::kOne, false, 1000);
  AddScaled(forward, FilteredNoise(4096, rate, 89, 9'000'000, synth::kOne / 2, true, 900),
            synth::kOne / 2);
  Signal s(forward.rbegin(), forward.rend());
  return FinishOneShot(s, 64, 48, 110);
}

ModuleSample OneShot(char letter, const char* name, std::uint16_t home, std::uint8_t volume,
                     std::vector<std::int8_t> data) {
  return {letter, name, home, volume, std::move(data)};
}

}  // namespace

std::vector<ModuleSample> MakeModuleSamples() {
  std::vector<ModuleSample> s;
  s.push_back(OneShot('k', "kick", kC2, 64, MakeThump(kKick)));
  s.push_back(OneShot('s', "snare", kG2, 60, Snare()));
  s.push_back(OneShot('h', "closed hat", kC3, 34, ClosedHat()));
  s.push_back(OneShot('o', "open hat", kC3, 30, OpenHat()));
  s.push_back(OneShot('c', "crash", kG2, 50, Crash()));
  s.push_back(OneShot('x', "clap", kG2, 54, Clap()));
  s.push_back(OneShot('t', "tom", kC2, 56, MakeThump(kTom)));
  s.push_back(Bass());
  s.push_back(Pad());
  s.push_back(OneShot('m', "minor stab", kC2, 52, Stab(1200)));
  s.push_back(OneShot('j', "major stab", kC2, 52, Stab(1250)));
  s.push_back(Lead());
  s.push_back(OneShot('q', "pluck", kC2, 40, Pluck()));
  s.push_back(OneShot('e', "bell", kC2, 36, Bell()));
  s.push_back(OneShot('r', "riser", kC2, 40, Riser()));
  s.push_back(OneShot('u', "impact", kC2, 60, MakeThump(kImpact)));
  s.push_back(OneShot('v', "reverse cymbal", kG2, 40, ReverseCymbal()));
  return s;
}

}  // namespace tidemark::tools
