// The GUS player's sequencer. A row starts on the tick that brings a countdown to 0; the
// order position held is the next one to play and a row counter counts the rows read, so a
// jump or break only moves that counter to 63. Cells are stored as the file has them. After
// each tick a channel's sound parameters wait in its VoiceRecord (with the channel's volume
// and period) for the two voice passes of the output stage.
#pragma once

#include <array>
#include <cstdint>

#include "music/core/sequencer.h"

namespace tidemark::music {

enum class TriggerKind : std::uint8_t { kNone, kSampleGiven, kNewNote };

// What the voice passes carry to the card voice of a channel. The volume is the channel's
// own (ChannelState::volume).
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

struct GusChannelState : ChannelState {
  std::uint8_t previousSampleNumber = 0;  // in force before the last sample number was read
  std::array<std::uint16_t, 3> arpeggio{};
  std::uint8_t arpeggioPhase = 0;
  std::uint8_t tickCounter = 0;  // the channel's own: 0 on the row's first tick
  std::uint16_t cellPosition = 0;
  VoiceRecord voice;
};

class GusSequencer final : public Sequencer {
 public:
  static constexpr std::array<std::uint8_t, kMaxChannels> kStartPans = {3, 12, 12, 3, 3, 12, 12, 3};
  // A sample loops on this path when its loop length is above this many bytes.
  static constexpr std::uint16_t kLoopAboveBytes = 2;

  GusSequencer(const LoadedModule& module, MusicClock& clock) : Sequencer(module, clock) {}

  void Start(std::uint8_t first_order) override;
  void Tick() override;
  SongPosition Position() const override;
  void Clear() override;
  const ChannelState& channel(int c) const override { return channels[c]; }

  // The next row starts a new pattern at order position p AND 0x7F, row 0.
  void SetPosition(std::uint8_t p);
  const FrequencyTable& frequencies() const { return frequencies_; }

  // The tick that brings it to 0 starts a row.
  std::uint8_t countdown = 1;
  std::array<GusChannelState, kMaxChannels> channels{};

 private:
  void Row();
  void ChangePattern();
  void ReadCell(GusChannelState& ch, const NoteCell& cell);
  void TakeSample(GusChannelState& ch, std::uint8_t sample);
  void TakeNote(GusChannelState& ch, const NoteCell& cell);
  // The note read last starts now, at its target period.
  void StartNote(GusChannelState& ch);

  // Effects (gus_effects.cpp).
  void RowEffect(GusChannelState& ch);
  void TickEffect(GusChannelState& ch);
  void ExtendedRow(GusChannelState& ch);
  void ExtendedTick(GusChannelState& ch);
  void ArpeggioRow(GusChannelState& ch);
  void PortamentoUp(GusChannelState& ch, int amount);
  void PortamentoDown(GusChannelState& ch, int amount);
  void TonePortamentoTick(GusChannelState& ch);
  void VibratoTick(GusChannelState& ch);
  void SampleOffsetRow(GusChannelState& ch);
  void PositionJumpRow(std::uint8_t order);
  void PatternBreakRow(std::uint8_t xy);

  std::uint16_t Frequency(int period) const { return frequencies_[period]; }
  static int Lo(const ChannelState& ch) { return PeriodTable[ch.finetune][kNotes - 1]; }
  static int Hi(const ChannelState& ch) { return PeriodTable[ch.finetune][0]; }

  FrequencyTable frequencies_;
};

}  // namespace tidemark::music
