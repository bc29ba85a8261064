#include "music/sb/sb_sequencer.h"

#include <algorithm>

namespace tidemark::music {

void SbSequencer::Start(std::uint8_t first_order) {
  StartSong(first_order, 0);
  sbSong = SbSongState{};
  channels = {};
}

void SbSequencer::Clear() {
  song = SongState{};
  sbSong = SbSongState{};
  channels = {};
}

void SbSequencer::Tick() {
  if (!module_.loaded || song.ended) return;
  ++sbSong.tickCounter;
  ++song.tickInRow;
  if (sbSong.tickCounter < song.speed) {
    TickActions();
    return;
  }
  sbSong.tickCounter = 0;
  song.tickInRow = 0;
  if (sbSong.patternDelay != 0) {
    // A held row: its tick actions run on its first tick too, and no row is read.
    TickActions();
    RowStep();
    return;
  }
  Row();
}

void SbSequencer::TickActions() {
  for (int c = 0; c < channelCount(); ++c) TickEffect(channels[c]);
}

void SbSequencer::Row() {
  song.playingOrder = song.orderPosition;
  song.playingRow = song.row;
  const std::uint8_t order = song.orderPosition & (kOrderCount - 1);
  for (int c = 0; c < channelCount(); ++c) {
    const std::uint8_t column = module_.orderColumns[c][order];
    ReadCell(channels[c], SbCell::Decode(module_.store.Cell(column, song.row & 63)));
  }
  RowStep();
}

void SbSequencer::ReadCell(SbChannelState& ch, const SbCell& cell) {
  // A channel that rested on an empty cell returns to its period's pitch.
  if (ch.note == 0 && ch.effect == 0 && ch.parameter == 0) SetStep(ch, ch.period);
  ch.note = cell.note;
  ch.effect = cell.effect;
  ch.parameter = cell.parameter;
  if (cell.sample >= 1 && cell.sample <= kSampleCount) TakeSample(ch, cell.sample);
  if (cell.note != 0) TakeNote(ch, cell);
  RowEffect(ch);
}

// The sound already playing keeps its data and position.
void SbSequencer::TakeSample(SbChannelState& ch, std::uint8_t sample) {
  MixChannel& m = ch.mix;
  const SampleInfo& s = module_.samples[sample];
  ch.sampleNumber = sample;
  ch.volume = m.volume = s.volume;
  ch.finetune = s.finetune;
  if (s.loopLength >= kShortestLoopBytes) {
    ch.loopStart = m.loopStart = s.loopStart;
    ch.loopEnd = m.loopEnd = m.end = s.loopEnd;
  } else {
    ch.loopStart = ch.loopEnd = 0;
    m.loopStart = m.loopEnd = 0;
  }
}

void SbSequencer::TakeNote(SbChannelState& ch, const SbCell& cell) {
  if (IsExtended(cell.effect, cell.parameter, ExtendedEffect::kSetFinetune)) {
    ch.finetune = static_cast<std::uint8_t>(Low(cell.parameter));  // before the lookup
  }
  if (IsTonePortamento(cell.effect)) {
    TonePortamentoTarget(ch, cell.note);  // the stored note is the raw period
    return;
  }
  // The offset memory is recorded here; the row action then applies it to the new note.
  if (EffectOf(cell.effect) == Effect::kSampleOffset) SampleOffsetRow(ch);
  ch.period = PeriodTable[ch.finetune][std::min((cell.note - 1) / 2, kNotes - 1)];
  if (IsExtended(cell.effect, cell.parameter, ExtendedEffect::kNoteDelay)) {
    ch.mix.position = ch.mix.end;  // silent until the delayed start
    return;
  }
  if (!(ch.waveControl & kVibratoKeepsPosition)) ch.vibratoPosition = 0;
  if (!(ch.waveControl & kTremoloKeepsPosition)) ch.tremoloPosition = 0;
  StartNote(ch);
}

void SbSequencer::StartNote(SbChannelState& ch) {
  RestartSample(ch);
  SetStep(ch, ch.period);
}

void SbSequencer::RowStep() {
  ++song.row;
  if (sbSong.patternDelayRequest != 0) {
    sbSong.patternDelay = sbSong.patternDelayRequest;
    sbSong.patternDelayRequest = 0;
  }
  if (sbSong.patternDelay != 0 && --sbSong.patternDelay != 0) --song.row;  // the row is held
  if (sbSong.loopJump) {
    sbSong.loopJump = false;
    song.row = song.breakRow;
    song.breakRow = 0;
  }
  if (song.row == kRowsPerPattern || sbSong.breakFlag) ChangePattern();
}

// Here the restart leaves the tick counter at 0: the new pattern's first row comes a full
// row of ticks later.
void SbSequencer::ChangePattern() {
  song.row = song.breakRow;
  song.breakRow = 0;
  sbSong.breakFlag = false;
  song.orderPosition = static_cast<std::uint8_t>((song.orderPosition + 1) & (kOrderCount - 1));
  if (song.orderPosition >= module_.songLength) RestartRule();
}

SongPosition SbSequencer::Position() const {
  return {song.orderPosition, song.row};
}

}  // namespace tidemark::music
