/*
 * Loads a module for playing on the host and estimates its Sound Blaster mix. The constructor
 * parses the header, builds the columns and copies the samples, stopping early with the error in
 * header_ if a step fails. EstimateSbMix alternates one sequencer tick with one tick of output,
 * drawing values through NextSlot, which advances the channel's own state. The sequencer and the
 * run passed to it must belong together, because channels refer to samples by number.
 */
#include "tests/tools/song_run.h"

#include <algorithm>
#include <cmath>

#include "music/core/period_table.h"

namespace tidemark::testing {

SongRun::SongRun(std::span<const std::uint8_t> image, music::PlayerPath path)
    : machine_(std::make_unique<platform::Machine>(host_, platform::CpuModel::k386, 0)),
      header_(music::ParseModuleHeader(image, path)),
      store_(music::kColumnStoreBytes),
      clock_(*machine_, path == music::PlayerPath::kSb, [] {}) {
  // The sequencer is made before the load can fail, so seq() is usable as a reference even when
  // header() reports an error.
  if (path == music::PlayerPath::kGus) {
    seq_ = std::make_unique<music::GusSequencer>(module_, clock_);
  } else {
    auto sb = std::make_unique<music::SbSequencer>(module_, clock_);
    // Taken before the move, while the pointer still has its SB type; seq_ is the owner.
    sb_ = sb.get();
    seq_ = std::move(sb);
  }
  if (header_.error != music::LoadError::kNone) return;
  std::vector<std::uint8_t> buffer(music::kMaxChannels * music::kColumnBytes);
  if (music::BuildColumns(image, header_, path, buffer, store_, module_.orderColumns, columns_) !=
      music::LoadError::kNone) {
    // Whatever BuildColumns reports, callers see this one code.
    header_.error = music::LoadError::kTooManyColumns;
    return;
  }
  module_.store.bytes = store_.data();
  module_.store.columns = columns_;
  module_.channelCount = header_.channels;
  module_.songLength = header_.songLength;
  module_.restartPosition = header_.restartPosition;
  module_.samples = header_.samples;
  module_.loaded = true;
  std::uint32_t at = header_.sampleDataAt;
  sampleAt_.assign(music::kSampleCount + 1, 0);
  for (int s = 1; s <= music::kSampleCount; ++s) {
    // Samples lie end to end: lengths 100 and 50 give samples 1, 2 and 3 the offsets 0, 100 and
    // 150.
    sampleAt_[s] = static_cast<std::uint32_t>(sampleData_.size());
    const std::uint16_t length = module_.samples[s].length;
    for (std::uint32_t i = 0; i < length; ++i) {
      sampleData_.push_back(static_cast<std::int8_t>(image[at + i]));
    }
    at += length;
    module_.samples[s].data = static_cast<std::uint32_t>(s);  // names the sample for the mixer
  }
}

// Needs a load without error, since sampleAt_ is empty until then. The span is a view into this
// run.
std::span<const std::int8_t> SongRun::SampleBytes(int s) const {
  return {sampleData_.data() + sampleAt_[s], module_.samples[s].length};
}

namespace {

// One output slot of a channel, as the mixer computes it; false once the channel stops.
bool NextSlot(music::MixChannel& m, std::span<const std::int8_t> bytes, int& value) {
  // Stops one byte early because interpolation reads position + 1. A loop must span at least two
  // bytes, or this would never end.
  while (m.position + 1 >= m.end) {
    if (m.loopEnd == 0) {
      m.sample = 0;
      return false;
    }
    m.end = m.loopEnd;
    m.position = m.loopStart;
  }
  const int s0 = bytes[m.position];
  int v = s0;
  if ((m.step >> 8) == 0) {
    const int s1 = bytes[m.position + 1];
    // With s0 = 10, s1 = 30 and fraction 128 this gives 10 + 10 * 64 / 64 = 20. The floor rounds
    // negative slopes down, where integer division would round towards zero.
    v = s0 + static_cast<int>(std::floor(((s1 >> 1) - (s0 >> 1)) * (m.fraction >> 1) / 64.0));
  }
  value = v;
  // The step is 8.8 fixed point. Step 0x180 on fraction 0xC0 gives 0x140: the fraction becomes
  // 0x40 and the position moves 1 + 1 bytes.
  const int fraction = m.fraction + (m.step & 0xFF);
  m.fraction = static_cast<std::uint8_t>(fraction);
  m.position = static_cast<std::uint16_t>(m.position + (m.step >> 8) + (fraction >> 8));
  return true;
}

}  // namespace

MixLevels EstimateSbMix(music::SbSequencer& seq, const SongRun& run, int ticks,
                        std::uint16_t rate) {
  seq.SetStepNumerator(music::StepNumeratorFor(rate));
  MixLevels levels;
  double square_sum = 0;
  const int slots = rate / 50;
  std::vector<int> sum(static_cast<std::size_t>(slots));
  std::vector<bool> clipped(static_cast<std::size_t>(slots));
  std::vector<int> unclipped(static_cast<std::size_t>(slots));
  for (int t = 0; t < ticks; ++t) {
    seq.Tick();
    std::fill(sum.begin(), sum.end(), 0);
    std::fill(clipped.begin(), clipped.end(), false);
    std::fill(unclipped.begin(), unclipped.end(), 0);
    for (int c = 0; c < seq.channelCount(); ++c) {
      music::MixChannel& m = seq.channels[c].mix;
      if (m.sample == 0) continue;
      // Volume 64 gives row 63, and so a factor of 64/128, half the sample value.
      const int row = (m.volume * 255) >> 8;
      const std::span<const std::int8_t> bytes = run.SampleBytes(static_cast<int>(m.sample));
      for (int i = 0; i < slots; ++i) {
        int v = 0;
        if (!NextSlot(m, bytes, v)) break;
        const int a = v * (row + 1) / 128;
        unclipped[i] += a;
        // Saturates after each channel, so order matters: 60, 60, 60 and -50 end at 77, while the
        // unclipped sum is 130.
        const int total = sum[i] + a;
        if (total > 127 || total < -128) clipped[i] = true;
        sum[i] = std::clamp(total, -128, 127);
      }
    }
    for (int i = 0; i < slots; ++i) {
      levels.peak = std::max(levels.peak, std::abs(sum[i]));
      levels.largestSum = std::max(levels.largestSum, std::abs(unclipped[i]));
      square_sum += double{1.0} * sum[i] * sum[i];
      if (clipped[i]) ++levels.saturated;
    }
    levels.samples += static_cast<std::uint64_t>(slots);
  }
  levels.rms =
      levels.samples == 0 ? 0 : std::sqrt(square_sum / static_cast<double>(levels.samples));
  return levels;
}

}  // namespace tidemark::testing
