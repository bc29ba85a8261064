/*
 * Turns elapsed clocks into a count of frames due, holds rendered 16-bit frames until they are
 * played, and scales the mix to line-out level. FrameClock works out due times from its anchor and
 * a running frame count, so rounding does not build up. Frames pass through OutputQueue by Append,
 * Take and Play; a Take needs its Play before the next one, which discards what the former moved.
 */
#include "platform/devices/gf1_output.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tidemark::platform::gf1 {
namespace {

std::int16_t Clamp16(std::int32_t s) {
  return static_cast<std::int16_t>(std::clamp(s, -32768, 32767));
}

}  // namespace

FrameClock::FrameClock(Clocks anchor, int rate) {
  Restart(anchor, rate);
}

void FrameClock::Restart(Clocks anchor, int rate) {
  anchor_ = anchor;
  rate_ = rate;
  framesSinceAnchor_ = 0;
  Settle();
}

// Rounding up matches the rounding down in FramesOwed: at exactly this clock the count due reaches
// `frame`, and one clock earlier it does not.
Clocks FrameClock::FrameTime(std::int64_t frame) const {
  const std::int64_t rate = rate_;
  return anchor_ + (frame * kPitHz + rate - 1) / rate;
}

std::int64_t FrameClock::FramesOwed(Clocks t) const {
  if (t < nextFrameAt_) return 0;
  const std::int64_t due = (t - anchor_) * rate_ / kPitHz;
  return std::max<std::int64_t>(0, due - framesSinceAnchor_);
}

void FrameClock::Rendered(std::int64_t frames) {
  framesSinceAnchor_ += frames;
  Settle();
}

void FrameClock::Settle() {
  nextFrameAt_ = FrameTime(framesSinceAnchor_ + 1);
  nextChunk_.store(FrameTime(framesSinceAnchor_ + kChunkFrames), std::memory_order_relaxed);
}

// The pointer holds only until pending_ next changes, as growth may move the buffer.
std::int16_t* OutputQueue::Append(int frames) {
  const std::size_t at = pending_.size();
  pending_.resize(at + 2 * static_cast<std::size_t>(frames));
  return pending_.data() + at;
}

void OutputQueue::RateChanged(int former_rate) {
  if (pending_.empty()) return;
  former_.push_back({former_rate, pending_});
  pending_.clear();
}

void OutputQueue::Take(int rate) {
  drainingRate_ = rate;
  // Swapped, so both buffers keep their capacity.
  formerDraining_.swap(former_);
  former_.clear();
  draining_.swap(pending_);
  pending_.clear();
}

void OutputQueue::Play(SoundOutput& output) {
  // Runs from former rates were rendered earlier, so they play first.
  for (const FormerRun& run : formerDraining_) output.Play(run.frames, run.rate);
  if (!draining_.empty()) output.Play(draining_, drainingRate_);
}

int AuxGain(std::uint8_t reg) {
  static const std::array<int, 32> kGain = [] {
    std::array<int, 32> g{};
    for (int step = 0; step < 32; ++step) {
      // Step 0 gives 1019, step 8 gives 256 and step 31 gives 5.
      g[step] =
          static_cast<int>(std::lround(256.0 * std::pow(10.0, (kAuxUnity - step) * 1.5 / 20.0)));
    }
    return g;
  }();
  return (reg & kCodecMute) ? 0 : kGain[reg & 0x1F];
}

void ToLineOut(const std::int32_t* mix, int frames, int gain_left, int gain_right,
               std::int16_t* out) {
  if (gain_left == 256 && gain_right == 256) {
    for (int i = 0; i < 2 * frames; ++i) out[i] = Clamp16(mix[i]);
    return;
  }
  for (int i = 0; i < frames; ++i) {
    out[2 * i] = Clamp16((mix[2 * i] * gain_left) >> 8);
    out[2 * i + 1] = Clamp16((mix[2 * i + 1] * gain_right) >> 8);
  }
}

}  // namespace tidemark::platform::gf1
