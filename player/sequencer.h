// The sequencer both players share: speed and tempo, 64-row patterns reached through the
// order positions, the restart rule, and every effect. The two players differ in many
// details (where a row starts, how the tick counts, what an effect computes); those are
// chosen by the player's path, one flag on one sequencer, so the two variants of a rule sit
// next to each other where a reader compares them.
//
// After each tick a channel's sound parameters are left for the output stage: on the GUS
// path in its VoiceRecord (plus the channel's volume and period), on the SB path in its
// MixChannel.
#pragma once

#include <array>
#include <cstdint>

#include "player/loaded_module.h"
#include "player/music_clock.h"
#include "player/period_table.h"

namespace tidemark::player {

enum class TriggerKind : std::uint8_t { kNone, kSampleGiven, kNewNote };

// GUS path: what the voice passes carry to the card voice of a channel. The volume is the
// channel's own (ChannelState::volume).
struct VoiceRecord {
  std::uint32_t cardStart = 0;
  std::uint16_t loopStart = 0;  // offsets from cardStart
  std::uint16_t playEnd = 0;
  bool loop = false;
  std::uint16_t startOffset = 0;
  std::uint16_t frequency = 0;  // FrequencyTable value, written to the voice unchanged
  std::uint8_t previousVolume = 0;
  std::uint8_t pan = 0;  // applied
  std::uint8_t wantedPan = 0;
  TriggerKind trigger = TriggerKind::kNone;
};

// SB path: what the software mixer plays for a channel.
struct MixChannel {
  std::uint32_t sample = 0;  // linear address of the sample's bytes; 0 = none (silent)
  std::uint16_t position = 0;
  std::uint8_t fraction = 0;
  std::uint16_t step = 0;   // 8.8
  std::uint8_t volume = 0;  // the output volume
  std::uint16_t end = 0;
  std::uint16_t loopStart = 0;
  std::uint16_t loopEnd = 0;  // 0 = no loop
};

struct ChannelState {
  std::uint8_t sampleNumber = 0;
  std::uint8_t previousSampleNumber = 0;  // GUS path
  std::uint8_t finetune = 0;
  std::uint8_t volume = 0;
  std::uint16_t period = 0;
  std::uint16_t targetPeriod = 0;  // SB path: 0 = no portamento running
  std::uint16_t note = 0;          // SB path: the stored note code of the current row
  std::uint8_t effect = 0;
  std::uint8_t parameter = 0;

  std::uint8_t portamentoSpeed = 0;
  std::uint8_t portamentoDirection = 0;  // SB path: 0 = period rising, 1 = falling
  std::uint8_t vibratoDepth = 0;
  std::uint8_t vibratoSpeed = 0;
  std::uint8_t vibratoPosition = 0;
  // SB path only.
  std::uint8_t tremoloDepth = 0;
  std::uint8_t tremoloSpeed = 0;
  std::uint8_t tremoloPosition = 0;
  std::uint8_t waveControl = 0;
  std::uint8_t glissando = 0;
  std::uint8_t offsetMemory = 0;
  std::uint8_t loopRow = 0;
  std::uint8_t loopCount = 0;
  std::uint16_t loopStart = 0;  // the sample's loop, when it loops on this path
  std::uint16_t loopLength = 0;
  // GUS path only.
  std::array<std::uint16_t, 3> arpeggio{};
  std::uint8_t arpeggioPhase = 0;
  std::uint8_t tickCounter = 0;
  std::uint16_t cellPosition = 0;

  VoiceRecord voice;
  MixChannel mix;
};

struct SongState {
  std::uint8_t speed = 6;
  std::uint8_t tempo = 125;
  std::uint8_t countdown = 1;    // GUS path: the tick that brings it to 0 starts a row
  std::uint8_t tickCounter = 0;  // SB path: the row starts when it wraps to 0
  // GUS path: the next order position to play; SB path: the current one.
  std::uint8_t orderPosition = 0;
  // GUS path: rows already read in the pattern (64 or more: the next row starts a new
  // pattern); SB path: the current row.
  std::uint8_t row = 64;
  std::uint8_t breakRow = 0;
  // SB path only.
  bool breakFlag = false;
  std::uint8_t patternDelay = 0;
  std::uint8_t patternDelayRequest = 0;
  bool loopJump = false;
  std::uint8_t finePortamentoMask = 0xFF;

  bool ended = false;
  std::uint16_t SyncCount = 0;
  std::uint8_t SyncValue = 0;
  int syncOrder = -1;  // where the last counted marker was
  int syncRow = -1;

  // Where the row in play was read (it names a sync marker's row, and traces show it) and
  // which of its ticks ran last.
  std::uint8_t playingOrder = 0;
  std::uint8_t playingRow = 0;
  std::uint8_t tickInRow = 0;
};

struct SongPosition {
  std::uint8_t order = 0;
  std::uint8_t row = 0;
};

class Sequencer {
 public:
  static constexpr std::array<std::uint8_t, kMaxChannels> kStartPans = {3, 12, 12, 3, 3, 12, 12, 3};

  Sequencer(PlayerPath path, const LoadedModule& module, MusicClock& clock);

  PlayerPath path() const { return path_; }
  int channelCount() const { return module_.channelCount; }

  // Resets the song and every channel to play from `first_order`.
  void Start(std::uint8_t first_order);
  void Tick();
  // SB path: the 8.8 step numerator for the configured output rate.
  void SetStepNumerator(std::uint32_t n) { stepNumerator_ = n; }

  // GUS path: the next row starts a new pattern at order position p AND 0x7F, row 0.
  void SetPosition(std::uint8_t p);
  // GUS path: (order position of the pattern in play, rows read); SB path: (order position,
  // index of the next row to read).
  SongPosition Position() const;

  const FrequencyTable& frequencies() const { return frequencies_; }

  SongState song;
  std::array<ChannelState, kMaxChannels> channels{};

 private:
  bool gus() const { return path_ == PlayerPath::kGus; }
  void GusTick();
  void SbTick();
  void GusRow();
  void SbRow();
  void SbRowStep();
  void GusReadCell(ChannelState& ch, const NoteCell& cell);
  void SbReadCell(ChannelState& ch, const SbCell& cell);
  void RestartRule();

  // Effects (effects.cpp).
  void GusRowEffect(ChannelState& ch);
  void GusTickEffect(ChannelState& ch);
  void GusExtendedRow(ChannelState& ch);
  void GusExtendedTick(ChannelState& ch);
  void SbRowEffect(ChannelState& ch);
  void SbTickEffect(ChannelState& ch);
  void SbExtended(ChannelState& ch, int tick);
  void SbPortamentoTarget(ChannelState& ch, int raw_period);
  void SbTonePortamentoTick(ChannelState& ch, bool take_speed);
  void SbVibratoTick(ChannelState& ch, bool take_parameters);
  void SbTremoloTick(ChannelState& ch);
  void SbSlide(ChannelState& ch, int amount, int limit);
  void SbArpeggioTick(ChannelState& ch);
  void SbSampleOffset(ChannelState& ch);
  void SbRestartSample(ChannelState& ch);
  void GusVibratoTick(ChannelState& ch);
  void GusTonePortamentoTick(ChannelState& ch);
  void VolumeSlide(ChannelState& ch);
  void SyncMarker(std::uint8_t value);
  void SetSpeedOrTempo(std::uint8_t value);

  std::uint16_t Frequency(int period) const { return frequencies_[period]; }
  void SetStep(ChannelState& ch, int period) const {
    ch.mix.step = MixStep(stepNumerator_, period);
  }
  static int Lo(const ChannelState& ch) { return PeriodTable[ch.finetune][kNotes - 1]; }
  static int Hi(const ChannelState& ch) { return PeriodTable[ch.finetune][0]; }

  PlayerPath path_;
  const LoadedModule& module_;
  MusicClock& clock_;
  FrequencyTable frequencies_;
  std::uint32_t stepNumerator_ = 0;
};

}  // namespace tidemark::player
