// The Gravis UltraSound's GF1 synthesizer at base port P, with its 1 MiB of card memory, and
// on a GUS MAX the board control and the codec's registers.
//
// Ports: P+0x000 mix control (bit 1 set: line out off), P+0x006 interrupt status, P+0x102
// voice select, P+0x103 register select, P+0x104/P+0x105 data low/high (a 16-bit register
// takes its value when the high byte arrives; an 8-bit one takes the high byte), P+0x107
// card memory data. GUS MAX only: P+0x106 board control, P+0x10C/P+0x10D codec index and
// data, P+0x506 board revision. An older board has no revision register: the port floats
// and reads 0xFF.
//
// Each voice plays 8-bit signed samples forward from its 20.9 current address, once (it
// stops at the end address) or looping (from the end back to the loop start), stepping by
// its frequency control (bits 15-1, 6.9 fixed point) per output frame and interpolating
// linearly between neighbouring bytes. Its 12-bit volume (4-bit exponent, 8-bit mantissa)
// is logarithmic: the amplitude is (256 + mantissa) << exponent, so each exponent step is
// 6 dB. The volume ramp moves it by the rate's increment every 1, 8, 64 or 512 frames
// toward the ramp end (upward) or start (downward), and stops there unless it loops.
// Pan 0..15 splits a voice linearly between left (0) and right (15). The output rate is
// 617,400 Hz divided by the active voices (14..32, register 0x0E): 44,100 Hz at 14 voices,
// 24,696 Hz at 25. Only active voices are synthesized. On a GUS MAX the synthesizer reaches
// the line out through the codec's first auxiliary input (registers 2 and 3: bit 7 mutes,
// bits 0-4 are 1.5 dB gain steps with 0 dB at 8), which starts at 0 dB as the board's set-up
// utility leaves it. Register 0x4C bit 0 runs the synthesizer (0 holds it in reset, which
// clears the DMA, timer and sampling control) and bit 1 turns on its DAC; the card powers up
// held in reset with its line out off and every voice and ramp stopped.
//
// Not modelled: 16-bit sample data, backward and bidirectional wave play, the voice and
// ramp interrupts, DMA, the timers and sampling (their registers are stored and read back,
// and no interrupt ever becomes pending), the codec's own playback and recording. A stopped
// voice contributes nothing. The card renders lazily: before any register access it runs
// its voices up to the present moment of the side that makes the access (the sound side's
// event time, or the host clock), so a write lands at the right frame. It lives on the
// sound side: an event every kChunkFrames frames renders up to its time and hands the
// frames to the host's sound output, so the output stays continuous.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/sound_output.h"
#include "platform/machine/timed_device.h"

namespace tidemark::platform {

enum class Gf1Board : std::uint8_t {
  kMax,      // GUS MAX: revision 10 at P+0x506, board control and codec
  kClassic,  // an older board: no revision register, no codec
};

class Gf1 final : public TimedDevice {
 public:
  static constexpr std::uint32_t kMemoryBytes = 1u << 20;
  static constexpr int kVoiceCount = 32;
  static constexpr std::uint8_t kMaxRevision = 10;
  // Frames per second times active voices.
  static constexpr int kVoiceServiceHz = 617'400;
  static constexpr int kChunkFrames = 256;

  // A voice's registers as the card holds them. Addresses are 20.9 fixed point (byte
  // address << 9 | fraction); the volume is the 12-bit value (register 0x09 >> 4).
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

  Gf1(Machine& machine, std::uint16_t base_port, Gf1Board board = Gf1Board::kMax);
  ~Gf1() override;
  Gf1(const Gf1&) = delete;
  Gf1& operator=(const Gf1&) = delete;

  Clocks NextEventAt() const override;
  void RunEvent() override;
  // Renders up to `t` and hands every frame not played yet to the sound output (the
  // events do this chunk by chunk; a run's end or a test calls it directly).
  void Drain(Clocks t);

  // Output frames per second now.
  int FrameRate() const;

  // Inspection, for tests and traces.
  std::uint8_t Peek(std::uint32_t address) const;
  // The voice as it is at the present moment (rendered up to it).
  Voice VoiceAt(int voice);
  int activeVoices() const;
  // The synthesizer runs, its DAC is on and the line out is open.
  bool audible() const;
  std::uint8_t codecRegister(int index) const;
  std::uint8_t boardControl() const;
  // Amplitude of a 12-bit volume, 0..32,704 (full scale 32,768).
  static int Amplitude(std::uint16_t volume12);

 private:
  void ClaimPorts();
  std::uint8_t Read(std::uint16_t offset);
  void Write(std::uint16_t offset, std::uint8_t value);
  std::uint16_t ReadRegister();
  void WriteRegister(std::uint16_t value);
  void WriteVoiceRegister(Voice& v, std::uint8_t reg, std::uint16_t value);
  void SetActiveVoices(std::uint8_t value);

  // Rendering, with mutex_ held.
  void RenderTo(Clocks t);
  Clocks FrameTime(std::int64_t frame) const;
  void RenderFrames(int frames);
  void RenderVoice(Voice& v, int frames, bool audible);
  static bool RampStep(Voice& v, int& volume, int ramp_step);
  void ClampInto(int frames);

  Machine& machine_;
  std::uint16_t base_;
  Gf1Board board_;
  mutable std::mutex mutex_;

  std::uint8_t voiceSelect_ = 0;
  std::uint8_t selected_ = 0;
  std::uint8_t dataLow_ = 0;
  std::uint32_t dramAddress_ = 0;
  // The card's memory and a copy of its first byte after the last, the neighbour the
  // interpolation reads at the top address; the voice loop reads up to 16 bytes at once.
  static constexpr std::uint32_t kSpareBytes = 16;
  std::vector<std::uint8_t> dram_;
  std::array<Voice, kVoiceCount> voices_{};
  std::uint8_t activeRegister_ = 0xCD;  // 14 voices
  int active_ = 14;
  std::uint8_t reset_ = 0;  // register 0x4C: bit 0 run, bit 1 DAC on
  std::uint8_t mixControl_ = 0x03;
  std::uint8_t dmaControl_ = 0;
  std::uint8_t timerControl_ = 0;
  std::uint8_t samplingControl_ = 0;
  std::uint8_t boardControl_ = 0;
  std::uint8_t codecIndex_ = 0;
  std::array<std::uint8_t, 32> codec_{};

  // Frame k after the anchor falls at anchor + k * kPitHz / rate.
  Clocks anchor_ = 0;
  std::int64_t framesSinceAnchor_ = 0;
  Clocks nextFrameAt_ = 0;            // when the next frame falls due
  std::atomic<Clocks> nextEvent_{0};  // read without the lock by the sound side's scheduler
  SoundOutput* output_;
  std::vector<std::int32_t> mix_;  // one chunk, left and right interleaved
  // The voice loop this processor runs best (eight frames at a time with AVX2).
  std::uint32_t (*mix_frames_)(const std::uint8_t*, std::uint32_t, std::uint32_t, int, int,
                               std::int32_t*, int);
  // Rendered frames not played yet, at the current rate, and any left from a former rate.
  std::vector<std::int16_t> pending_;
  std::vector<std::int16_t> formerPending_;
  int formerRate_ = 0;
  // What a drain hands to the output, outside mutex_.
  std::mutex drainMutex_;
  std::vector<std::int16_t> draining_;
  std::vector<std::int16_t> formerDraining_;
  PortClaim ports_;  // last: released before the state its handlers use
};

}  // namespace tidemark::platform
