#include "music/gus/gus_sequencer.h"

namespace tidemark::music {

void GusSequencer::Start(std::uint8_t first_order) {
  // Countdown 1 and 64 rows read: the first tick reads row 0 of a new pattern.
  StartSong(first_order, kRowsPerPattern);
  countdown = 1;
  channels = {};
  for (int c = 0; c < kMaxChannels; ++c) {
    channels[c].voice.pan = channels[c].voice.wantedPan = kStartPans[c];
  }
}

void GusSequencer::Clear() {
  song = SongState{};
  countdown = 1;
  channels = {};
}

void GusSequencer::Tick() {
  if (!module_.loaded) return;
  ++song.tickInRow;
  if (--countdown == 0) {
    Row();
    return;
  }
  for (int c = 0; c < channelCount(); ++c) {
    GusChannelState& ch = channels[c];
    ch.voice.previousVolume = ch.volume;
    ++ch.tickCounter;
    ch.arpeggioPhase = static_cast<std::uint8_t>((ch.arpeggioPhase + 1) % 3);
    if (ch.effect != 0 || ch.parameter != 0) TickEffect(ch);
  }
}

void GusSequencer::Row() {
  countdown = song.speed;
  if (song.row >= kRowsPerPattern) ChangePattern();
  song.playingRow = song.row;
  song.tickInRow = 0;
  for (int c = 0; c < channelCount(); ++c) {
    GusChannelState& ch = channels[c];
    ReadCell(ch, NoteCell::Decode(module_.store.bytes + ch.cellPosition));
    ch.cellPosition = static_cast<std::uint16_t>(ch.cellPosition + 4);
    ch.tickCounter = 0;
  }
  ++song.row;
}

void GusSequencer::ChangePattern() {
  if (song.orderPosition >= module_.songLength) {
    RestartRule();
    // The restart happens while a row is read, which then lasts the new speed.
    countdown = song.speed;
  }
  const std::uint8_t order = song.orderPosition & (kOrderCount - 1);
  for (int c = 0; c < channelCount(); ++c) {
    channels[c].cellPosition = static_cast<std::uint16_t>(
        module_.orderColumns[c][order] * kColumnBytes + 4 * song.breakRow);
  }
  song.playingOrder = order;
  song.row = song.breakRow;
  song.breakRow = 0;
  ++song.orderPosition;
}

void GusSequencer::ReadCell(GusChannelState& ch, const NoteCell& cell) {
  ch.voice.previousVolume = ch.volume;
  if (cell.sample >= 1 && cell.sample <= kSampleCount) TakeSample(ch, cell.sample);
  if (cell.period != 0) TakeNote(ch, cell);
  ch.arpeggioPhase = 0;
  ch.effect = cell.effect;
  ch.parameter = cell.parameter;
  // Kept: effects 0..6 keep the frequency the previous row left (an arpeggio or vibrato
  // offset stays in the pitch), as the original GUS player does; the others return to the
  // base period, except note cut and delay.
  const bool keeps_frequency =
      cell.effect <= static_cast<std::uint8_t>(Effect::kVibratoVolumeSlide) ||
      IsExtended(cell.effect, cell.parameter, ExtendedEffect::kNoteCut) ||
      IsExtended(cell.effect, cell.parameter, ExtendedEffect::kNoteDelay);
  if (!keeps_frequency) ch.voice.frequency = Frequency(ch.period);
  RowEffect(ch);
}

void GusSequencer::TakeSample(GusChannelState& ch, std::uint8_t sample) {
  VoiceRecord& v = ch.voice;
  const SampleInfo& s = module_.samples[sample];
  ch.previousSampleNumber = ch.sampleNumber;
  ch.sampleNumber = sample;
  ch.volume = s.volume;
  v.trigger = TriggerKind::kSampleGiven;
  v.cardStart = s.cardAddress;
  ch.finetune = s.finetune;
  v.loopStart = s.loopStart;
  v.playEnd = s.length;
  v.loop = false;
  if (s.loopLength > kLoopAboveBytes) {
    v.loop = true;
    v.playEnd = s.loopEnd;  // a loop reaching past the sample plays to the sample's end
  }
}

// Tone portamento only takes the target; a delayed note starts at its tick.
void GusSequencer::TakeNote(GusChannelState& ch, const NoteCell& cell) {
  ch.targetPeriod = PeriodTable[ch.finetune][NearestNote(cell.period)];
  const bool delayed = IsExtended(cell.effect, cell.parameter, ExtendedEffect::kNoteDelay) &&
                       Low(cell.parameter) > 0;
  if (delayed) {
    ch.voice.trigger = TriggerKind::kNone;
  } else if (!IsTonePortamento(cell.effect)) {
    StartNote(ch);
  }
}

void GusSequencer::StartNote(GusChannelState& ch) {
  ch.voice.trigger = TriggerKind::kNewNote;
  ch.vibratoPosition = 0;
  ch.period = ch.targetPeriod;
  ch.voice.frequency = Frequency(ch.period);
}

void GusSequencer::SetPosition(std::uint8_t p) {
  // The order position and the start row first: the row counter is what makes the interrupt
  // change pattern. A break asked for by the row in play must not carry over.
  song.orderPosition = p & (kOrderCount - 1);
  song.breakRow = 0;
  song.row = kRowsPerPattern;
  for (GusChannelState& ch : channels) {
    ch.volume = 0;
    ch.voice.trigger = TriggerKind::kNone;
  }
}

SongPosition GusSequencer::Position() const {
  return {static_cast<std::uint8_t>(song.orderPosition - 1), song.row};
}

}  // namespace tidemark::music
