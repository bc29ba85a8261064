// The GF1's output: when its frames fall due (the output pacing), the frames rendered and
// waiting to be handed to the host's sound output, and the line-out stage that brings the
// 32-bit mix to 16 bits through the GUS MAX codec's auxiliary input.
//
// The output rate is 617,400 Hz divided by the active voices (14..32): 44,100 Hz at 14
// voices, 24,696 Hz at 25. The card renders lazily, so the pacing says how many frames a
// moment owes; an event every kChunkFrames frames hands what was rendered to the output.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/machine/sound_output.h"
#include "platform/machine/types.h"

namespace tidemark::platform::gf1 {

// Frames per second times active voices.
inline constexpr int kVoiceServiceHz = 617'400;
inline constexpr int kChunkFrames = 256;

// Output frames per second with `active` voices.
constexpr int FrameRate(int active) {
  return kVoiceServiceHz / active;
}

// When the card's frames fall due: frame k after the anchor at anchor + ceil(k * kPitHz /
// rate). A change of rate starts the count afresh from the moment of the change.
class FrameClock {
 public:
  FrameClock(Clocks anchor, int rate);
  void Restart(Clocks anchor, int rate);

  int rate() const { return rate_; }
  // Frames due by `t` and not rendered yet; 0 while the next frame is not due (most
  // accesses come before it is).
  std::int64_t FramesOwed(Clocks t) const;
  // Counts `frames` more as rendered.
  void Rendered(std::int64_t frames);
  // When the next frame to render falls due: everything before it is rendered.
  Clocks RenderedUntil() const { return FrameTime(framesSinceAnchor_); }
  // When the next chunk falls due; read without a lock by the sound side's scheduler.
  Clocks NextChunkAt() const { return nextChunk_.load(std::memory_order_relaxed); }

 private:
  Clocks FrameTime(std::int64_t frame) const;
  void Settle();

  Clocks anchor_;
  int rate_;
  std::int64_t framesSinceAnchor_ = 0;
  Clocks nextFrameAt_ = 0;
  std::atomic<Clocks> nextChunk_{0};
};

// Frames rendered and not played yet, at the current rate, and any left from former rates,
// each run of them with its own rate.
// Rendering appends with the card's lock held; a drain takes the frames under that lock
// (Take) and plays them after releasing it (Play), under a lock of the queue's own, so the
// host's output, which has locks of its own, is never called with the card's lock held.
class OutputQueue {
 public:
  // Room for `frames` more frames (left, right interleaved) at the current rate.
  std::int16_t* Append(int frames);
  // The frames waiting were rendered at `former_rate`; what comes next at a new one.
  void RateChanged(int former_rate);

  // Under drainMutex() and the card's lock: moves what waits to the hand-over buffers,
  // the current frames at `rate`.
  void Take(int rate);
  // Under drainMutex() alone: hands what Take moved to `output`.
  void Play(SoundOutput& output);
  std::mutex& drainMutex() { return drainMutex_; }

 private:
  struct FormerRun {
    int rate;
    std::vector<std::int16_t> frames;
  };
  std::vector<std::int16_t> pending_;
  std::vector<FormerRun> former_;
  std::mutex drainMutex_;
  std::vector<std::int16_t> draining_;
  std::vector<FormerRun> formerDraining_;
  int drainingRate_ = 0;
};

// The codec's auxiliary input: bit 7 mutes, bits 0-4 are 1.5 dB gain steps with 0 dB at 8.
inline constexpr std::uint8_t kCodecMute = 0x80;
inline constexpr std::uint8_t kAuxUnity = 8;
// The auxiliary input's gain in 1/256 steps: +12 dB at step 0 down to -34.5 dB at 31; 0
// when muted.
int AuxGain(std::uint8_t reg);

// `frames` mixed frames (left, right interleaved) times the line-out gains (/256) and
// saturated to 16 bits into `out`.
void ToLineOut(const std::int32_t* mix, int frames, int gain_left, int gain_right,
               std::int16_t* out);

}  // namespace tidemark::platform::gf1
