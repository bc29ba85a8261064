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
// The voices follow the rules of gf1_voice.h, through the voice loop's forms in
// gf1_mix.h; the output (gf1_output.h) runs at 617,400 Hz divided by the active voices
// (14..32, register 0x0E). Only active voices are synthesized. On a GUS MAX the synthesizer
// reaches the line out through the codec's first auxiliary input (registers 2 and 3: bit 7
// mutes, bits 0-4 are 1.5 dB gain steps with 0 dB at 8), which starts at 0 dB as the
// board's set-up utility leaves it. Register 0x4C bit 0 runs the synthesizer (0 holds it in
// reset, which clears the DMA, timer and sampling control) and bit 1 turns on its DAC; the
// card powers up held in reset with its line out off and every voice and ramp stopped.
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
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/devices/gf1_mix.h"
#include "platform/devices/gf1_output.h"
#include "platform/devices/gf1_voice.h"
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
  static constexpr std::uint32_t kMemoryBytes = gf1::kMemoryBytes;
  static constexpr int kVoiceCount = 32;
  static constexpr std::uint8_t kMaxRevision = 10;
  static constexpr int kVoiceServiceHz = gf1::kVoiceServiceHz;
  static constexpr int kChunkFrames = gf1::kChunkFrames;

  using Voice = gf1::Voice;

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
  // The voice loop's form, taken at the program's level when the card was made.
  gf1::VoiceForm voiceForm() const { return voiceForm_; }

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
  void RenderFrames(int frames);
  void LineOut(int frames);

  Machine& machine_;
  std::uint16_t base_;
  Gf1Board board_;
  mutable MachineLock mutex_{machine_.threaded()};

  std::uint8_t voiceSelect_ = 0;
  std::uint8_t selected_ = 0;
  std::uint8_t dataLow_ = 0;
  std::uint32_t dramAddress_ = 0;
  // The card's memory and its spare bytes (gf1_mix.h).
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

  gf1::FrameClock clock_;
  SoundOutput* output_;
  std::vector<std::int32_t> mix_;  // one chunk, left and right interleaved
  gf1::VoiceForm voiceForm_ = gf1::ChosenVoiceForm();
  gf1::MixFramesFn mix_frames_;
  gf1::OutputQueue queue_;
  PortClaim ports_;  // last: released before the state its handlers use
};

}  // namespace tidemark::platform
