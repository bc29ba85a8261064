// The GF1's voice rules, as functions of a voice's registers and the card memory alone, so
// they are checked without ports or a machine: the address step with its end and loop
// rules, the volume ramp, the volume and pan laws, and one voice's run of frames into a
// mix. The device (gf1.h) holds the registers and calls these.
//
// Each voice plays 8-bit signed samples forward from its 20.9 current address, once (it
// stops at the end address) or looping (from the end back to the loop start), stepping by
// its frequency control (bits 15-1, 6.9 fixed point) per output frame and interpolating
// linearly between neighbouring bytes. Its 12-bit volume (4-bit exponent, 8-bit mantissa)
// is logarithmic: the amplitude is (256 + mantissa) << exponent, so each exponent step is
// 6 dB. The volume ramp moves it by the rate's increment every 1, 8, 64 or 512 frames
// toward the ramp end (upward) or start (downward), and stops there unless it loops.
// Pan 0..15 splits a voice linearly between left (0) and right (15).
#pragma once

#include <cstdint>

#include "platform/devices/gf1_mix.h"

namespace tidemark::platform::gf1 {

inline constexpr std::uint32_t kMemoryBytes = 1u << 20;
// Addresses are 20.9 fixed point (byte address << 9 | fraction) and wrap at the memory's end.
inline constexpr std::uint32_t kAddressMask = (kMemoryBytes << 9) - 1;

// Bits of the voice control and the ramp control.
inline constexpr std::uint8_t kStopped = 0x01;  // reads back: the voice or ramp has stopped
inline constexpr std::uint8_t kStop = 0x02;     // written: stop it
inline constexpr std::uint8_t kLoop = 0x08;
inline constexpr std::uint8_t kRampBidirectional = 0x10;
inline constexpr std::uint8_t kRampDown = 0x40;

// A voice's registers as the card holds them. Addresses are 20.9 fixed point; the volume
// is the 12-bit value (register 0x09 >> 4).
struct Voice {
  std::uint8_t control = 3;  // bit 0 stopped, bit 1 stop, bit 3 loop
  std::uint16_t frequency = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t current = 0;
  std::uint8_t rampRate = 0;
  std::uint8_t rampStart = 0;
  std::uint8_t rampEnd = 0;
  std::uint16_t volume = 0;
  std::uint8_t rampControl = 3;  // bit 0 stopped, bit 1 stop, bit 3 loop, bit 4 bidir, bit 6 down
  std::uint8_t pan = 7;
  std::uint16_t rampWait = 0;  // frames until the ramp's next step

  bool playing() const { return (control & 3) == 0; }
  bool ramping() const { return (rampControl & 3) == 0; }
};

// Amplitude of a 12-bit volume, 0..32,704 (full scale 32,768).
int Amplitude(std::uint16_t volume12);

struct Gains {
  int left;
  int right;
};
// The linear balance of pan position 0 (left) .. 15 (right), each side in 1/256.
Gains PanShares(std::uint8_t pan);
// The volume's amplitude split by the pan, one factor a side of at most 32,704.
Gains VoiceGains(std::uint16_t volume12, std::uint8_t pan);

// Address step per frame: the frequency control without its unused bit 0.
inline std::uint32_t AddressStep(std::uint16_t frequency) {
  return frequency >> 1;
}
// Frames between two ramp steps (rate bits 7-6) and the volume change of one (bits 5-0).
inline int RampPeriod(std::uint8_t rate) {
  return 1 << (3 * (rate >> 6));
}
inline int RampIncrement(std::uint8_t rate) {
  return rate & 0x3F;
}

// Frames a playing voice at `current` runs, at most `limit`, before its end rule applies:
// up to the frame that reaches or passes its end, and one frame when it already stands
// there (a voice placed at or past its end plays one frame, then the end rule applies).
int FramesBeforeEnd(const Voice& v, std::uint32_t current, std::uint32_t step, int limit);

// The end rule on a playing voice's address `current` after a run (already within the
// address range): short of the end it stays; at or past the end a looping voice with a
// loop continues the excess into its loop (modulo the loop's length, so a step longer than
// the loop lands where successive wraps would), and any other voice stops at its end, the
// stopped bit set. Returns the new address.
std::uint32_t ApplyEndRule(Voice& v, std::uint32_t current);

// One step of the volume ramp on `volume`: false once it has stopped at its bound (the
// stopped bit set). A looping ramp starts again from the other bound, or a bidirectional
// one turns round.
bool RampStep(Voice& v, int& volume);

// One voice for `frames` frames: each frame its sample into `mix` (left, right
// interleaved) through `mix_frames` when the DAC hears it, then the address step with the
// end and loop rules, then the ramp step when one is due. Frames go in runs that end where
// the address reaches the end or the ramp steps, so the inner loop has nothing to test.
// `memory` is the card memory with its spare bytes (gf1_mix.h).
void RenderVoice(Voice& v, const std::uint8_t* memory, int frames, bool to_dac,
                 MixFramesFn mix_frames, std::int32_t* mix);

}  // namespace tidemark::platform::gf1
