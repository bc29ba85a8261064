// The SB player's sequencer. A tick counter counts up to the speed and the tick that wraps
// it reads the next row; the order position held is the current one and jumps, breaks,
// pattern loops and delays are settled in the row step after the row. Cells come in the
// converted form the SB load stores (note codes). After each tick a channel's sound waits
// in its MixChannel for the software mixer.
#pragma once

#include <array>
#include <cstdint>

#include "music/core/sequencer.h"
#include "music/sb/mix_channel.h"

namespace tidemark::music {

using music::MixChannel;

struct SbChannelState : ChannelState {
  std::uint16_t note = 0;                // the stored note code of the current row
  std::uint8_t portamentoDirection = 0;  // 0 = period rising, 1 = falling
  std::uint8_t tremoloDepth = 0;
  std::uint8_t tremoloSpeed = 0;
  std::uint8_t tremoloPosition = 0;
  // Bits 0-1 vibrato waveform, bit 2 kVibratoKeepsPosition; bits 4-5 tremolo waveform,
  // bit 6 kTremoloKeepsPosition.
  std::uint8_t waveControl = 0;
  std::uint8_t glissando = 0;
  std::uint8_t offsetMemory = 0;
  std::uint8_t loopRow = 0;
  std::uint8_t loopCount = 0;
  std::uint16_t loopStart = 0;  // the sample's loop, when it loops on this path
  std::uint16_t loopEnd = 0;    // 0 = no loop
  MixChannel mix;
};

// The song state only this path keeps.
struct SbSongState {
  std::uint8_t tickCounter = 0;  // the row starts when it wraps to 0
  bool breakFlag = false;
  std::uint8_t patternDelay = 0;
  std::uint8_t patternDelayRequest = 0;
  bool loopJump = false;
  std::uint8_t finePortamentoMask = 0xFF;  // 0x0F while a fine portamento runs
};

class SbSequencer final : public Sequencer {
 public:
  // A sample loops on this path when its loop length is at least this many bytes.
  static constexpr std::uint16_t kShortestLoopBytes = 8;
  static constexpr std::uint8_t kVibratoKeepsPosition = 0x04;
  static constexpr std::uint8_t kTremoloKeepsPosition = 0x40;

  SbSequencer(const LoadedModule& module, MusicClock& clock) : Sequencer(module, clock) {}

  void Start(std::uint8_t first_order) override;
  void Tick() override;
  SongPosition Position() const override;
  void Clear() override;
  const ChannelState& channel(int c) const override { return channels[c]; }

  // The 8.8 step numerator for the configured output rate.
  void SetStepNumerator(std::uint32_t n) { stepNumerator_ = n; }

  SbSongState sbSong;
  std::array<SbChannelState, kMaxChannels> channels{};

 private:
  void TickActions();
  void Row();
  void RowStep();
  void ChangePattern();
  void ReadCell(SbChannelState& ch, const SbCell& cell);
  void TakeSample(SbChannelState& ch, std::uint8_t sample);
  // A cell's note: a tone-portamento target, a delayed note, or a note that starts now.
  void TakeNote(SbChannelState& ch, const SbCell& cell);
  void StartNote(SbChannelState& ch);

  // Effects (sb_effects.cpp).
  void RowEffect(SbChannelState& ch);
  void TickEffect(SbChannelState& ch);
  void ExtendedEffects(SbChannelState& ch, int tick);
  void ArpeggioTick(SbChannelState& ch);
  void Slide(SbChannelState& ch, int amount, int limit);
  void TonePortamentoTarget(SbChannelState& ch, int raw_period);
  void TonePortamentoTick(SbChannelState& ch, bool take_speed);
  void VibratoTick(SbChannelState& ch, bool take_parameters);
  void TremoloTick(SbChannelState& ch);
  void SampleOffsetRow(SbChannelState& ch);
  void PositionJumpRow(std::uint8_t order);
  void PatternBreakRow(std::uint8_t xy);
  void PatternLoop(SbChannelState& ch, int y);
  void RestartSample(SbChannelState& ch);
  static void VolumeSlide(SbChannelState& ch);
  static void SetVolume(SbChannelState& ch, int volume);

  void SetStep(SbChannelState& ch, int period) const {
    ch.mix.step = MixStep(stepNumerator_, period);
  }

  std::uint32_t stepNumerator_ = 0;
};

}  // namespace tidemark::music
