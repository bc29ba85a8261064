/*
 * Renders a voice by cutting the requested frames into runs over which its volume is constant and
 * its address needs no end check. RenderVoice sizes a run, mixes or skips it, then applies the end
 * rule and any ramp step that is due. Those two rules set the stopped bits in the voice itself,
 * while address, volume and ramp wait live in locals until the closing write-back.
 */
#include "platform/devices/gf1_voice.h"

#include <algorithm>
#include <array>

namespace tidemark::platform::gf1 {
namespace {

constexpr std::array<int, 4096> kAmplitude = [] {
  std::array<int, 4096> a{};
  // Volumes below 0x100 come to 0, 0x100 to 1, and 0xFFF to (511 << 15) >> 9 = 32,704.
  for (int v = 0; v < 4096; ++v) a[v] = ((256 + (v & 0xFF)) << (v >> 8)) >> 9;
  return a;
}();

// The share of pan position p (0 left .. 15 right) on the side whose own end is `side_end`.
constexpr std::array<int, 16> PanShareTable(int side_end) {
  std::array<int, 16> a{};
  // Division truncates: pan 7 gives 136 left and 119 right.
  for (int p = 0; p < 16; ++p) a[p] = (side_end == 0 ? 15 - p : p) * 256 / 15;
  return a;
}
constexpr std::array<int, 16> kPanLeft = PanShareTable(0);
constexpr std::array<int, 16> kPanRight = PanShareTable(15);

}  // namespace

int Amplitude(std::uint16_t volume12) {
  return kAmplitude[volume12 & 0x0FFF];
}

Gains PanShares(std::uint8_t pan) {
  return {kPanLeft[pan & 0x0F], kPanRight[pan & 0x0F]};
}

Gains VoiceGains(std::uint16_t volume12, std::uint8_t pan) {
  const int amplitude = Amplitude(volume12);
  const Gains shares = PanShares(pan);
  return {(amplitude * shares.left) >> 8, (amplitude * shares.right) >> 8};
}

int FramesBeforeEnd(const Voice& v, std::uint32_t current, std::uint32_t step, int limit) {
  if (current >= v.end) return 1;
  if (step == 0) return limit;
  // Rounds up to the frame that reaches the end: 1000 units left at step 512 take 2 frames.
  return static_cast<int>(std::min<std::uint32_t>(limit, (v.end - current + step - 1) / step));
}

std::uint32_t ApplyEndRule(Voice& v, std::uint32_t current) {
  if (current < v.end) return current;
  // Requiring end above start keeps the modulo from dividing by zero. With start 100, end 300 and
  // current 750, the result is 100 + 450 % 200 = 150.
  if ((v.control & kLoop) && v.end > v.start)
    return v.start + (current - v.end) % (v.end - v.start);
  v.control |= kStopped;
  return v.end;
}

// `volume` is a signed int so that a step may overshoot before it is pulled back to the bound: 10
// - 63 = -53 becomes 0 when the low bound is 0.
bool RampStep(Voice& v, int& volume) {
  const int low = v.rampStart << 4;
  const int high = v.rampEnd << 4;
  const bool down = (v.rampControl & kRampDown) != 0;
  const int increment = RampIncrement(v.rampRate);
  volume += down ? -increment : increment;
  if (down ? volume > low : volume < high) return true;
  volume = down ? low : high;
  if (!(v.rampControl & kLoop)) {
    v.rampControl |= kStopped;
    return false;
  }
  if (v.rampControl & kRampBidirectional) {
    v.rampControl ^= kRampDown;
  } else {
    volume = down ? high : low;
  }
  return true;
}

void RenderVoice(Voice& v, const std::uint8_t* memory, int frames, bool to_dac,
                 MixFramesFn mix_frames, std::int32_t* mix) {
  const std::uint32_t step = AddressStep(v.frequency);
  const int ramp_period = RampPeriod(v.rampRate);
  std::uint32_t current = v.current;
  int volume = v.volume;
  bool playing = v.playing();
  bool ramping = v.ramping();
  int ramp_wait = v.rampWait;
  std::int32_t* out = mix;
  for (int f = 0; f < frames;) {
    int run = frames - f;
    // A wait of 7 allows a run of 8 frames, which takes the wait to -1 and triggers the step.
    if (ramping) run = std::min(run, ramp_wait + 1);
    if (playing) run = FramesBeforeEnd(v, current, step, run);
    if (playing) {
      const Gains gains = VoiceGains(static_cast<std::uint16_t>(volume), v.pan);
      // A voice at a level that rounds to nothing on both sides adds only zeros.
      if (to_dac && (gains.left != 0 || gains.right != 0)) {
        current = mix_frames(memory, current, step, gains.left, gains.right, out, run);
      } else {
        // A voice that goes unheard still advances, so it is in the right place once it becomes
        // audible.
        current += step * static_cast<std::uint32_t>(run);
      }
      current = ApplyEndRule(v, current & kAddressMask);
      playing = v.playing();
    }
    if (ramping) {
      ramp_wait -= run;
      if (ramp_wait < 0) {
        ramp_wait = ramp_period - 1;
        ramping = RampStep(v, volume);
      }
    }
    f += run;
    out += 2 * run;
  }
  v.current = current;
  v.volume = static_cast<std::uint16_t>(volume);
  // Keeping the wait lets a ramp period span two calls.
  v.rampWait = static_cast<std::uint16_t>(ramp_wait);
}

}  // namespace tidemark::platform::gf1
