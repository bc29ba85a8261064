/*
 * Advances the song one tick at a time and turns pattern cells into per-channel sound parameters,
 * with separate rules for each player path. Start resets the song, the channels and the clock.
 * Each Tick then either runs the effects of the row in play or, once that row's ticks are used up,
 * reads one cell per channel. On the SB path SbRowStep afterwards acts on the pending delay, loop
 * and break flags. Both paths share RestartRule for the end of the order list.
 */
#include "player/sequencer.h"

#include <algorithm>

namespace tidemark::player {

Sequencer::Sequencer(PlayerPath path, const LoadedModule& module, MusicClock& clock)
    : path_(path), module_(module), clock_(clock) {}

void Sequencer::Start(std::uint8_t first_order) {
  song = SongState{};
  channels = {};
  song.orderPosition = first_order;
  if (gus()) {
    // Countdown 1 and 64 rows read: the first tick reads row 0 of a new pattern.
    song.countdown = 1;
    song.row = 64;
    for (int c = 0; c < kMaxChannels; ++c) {
      channels[c].voice.pan = channels[c].voice.wantedPan = kStartPans[c];
    }
  } else {
    // No row is read at once here: at the starting speed of 6, five ticks run effects on cleared
    // channels and the sixth reads row 0.
    song.tickCounter = 0;
    song.row = 0;
  }
  clock_.SetTempo(song.tempo);
  clock_.ResetPhase();
}

void Sequencer::Tick() {
  if (!module_.loaded) return;
  if (gus()) {
    GusTick();
  } else {
    SbTick();
  }
}

void Sequencer::RestartRule() {
  // A restart position inside the song loops there and leaves ended alone. Anything else, such as
  // 127 in a song of 20 positions, goes to order 0 and sets ended, which halts SbTick but is not
  // tested by GusTick.
  if (module_.restartPosition < module_.songLength) {
    song.orderPosition = module_.restartPosition;
  } else {
    song.orderPosition = 0;
    song.ended = true;
  }
  song.speed = 6;
  song.tempo = 125;
  clock_.SetTempo(song.tempo);
  clock_.ResetPhase();
  // GUS path: the restart happens while a row is read, which then lasts the new speed.
  if (gus()) song.countdown = song.speed;
}

// --- GUS path ----------------------------------------------------------------------------

void Sequencer::GusTick() {
  ++song.tickInRow;
  if (--song.countdown == 0) {
    GusRow();
    return;
  }
  for (int c = 0; c < channelCount(); ++c) {
    ChannelState& ch = channels[c];
    ch.voice.previousVolume = ch.volume;
    ++ch.tickCounter;
    ch.arpeggioPhase = static_cast<std::uint8_t>((ch.arpeggioPhase + 1) % 3);
    if (ch.effect != 0 || ch.parameter != 0) GusTickEffect(ch);
  }
}

void Sequencer::GusRow() {
  song.countdown = song.speed;
  if (song.row >= kRowsPerPattern) {
    if (song.orderPosition >= module_.songLength) RestartRule();
    const std::uint8_t order = song.orderPosition & (kOrderCount - 1);
    for (int c = 0; c < channelCount(); ++c) {
      // Each channel has its own column, so its byte position is worked out once per pattern and
      // then moves 4 bytes a row. A break to row 16 starts 64 bytes in.
      channels[c].cellPosition = static_cast<std::uint16_t>(
          module_.orderColumns[c][order] * kColumnBytes + 4 * song.breakRow);
    }
    song.playingOrder = order;
    song.row = song.breakRow;
    song.breakRow = 0;
    ++song.orderPosition;
  }
  song.playingRow = song.row;
  song.tickInRow = 0;
  for (int c = 0; c < channelCount(); ++c) {
    ChannelState& ch = channels[c];
    GusReadCell(ch, NoteCell::Decode(module_.store.bytes + ch.cellPosition));
    ch.cellPosition = static_cast<std::uint16_t>(ch.cellPosition + 4);
    ch.tickCounter = 0;
  }
  ++song.row;
}

void Sequencer::GusReadCell(ChannelState& ch, const NoteCell& cell) {
  VoiceRecord& v = ch.voice;
  v.previousVolume = ch.volume;
  if (cell.sample >= 1 && cell.sample <= kSampleCount) {
    const SampleInfo& s = module_.samples[cell.sample];
    ch.previousSampleNumber = ch.sampleNumber;
    ch.sampleNumber = cell.sample;
    ch.volume = s.volume;
    v.trigger = TriggerKind::kSampleGiven;
    v.cardStart = s.cardAddress;
    ch.finetune = s.finetune;
    v.loopStart = s.loopStart;
    v.playEnd = s.length;
    v.loop = false;
    if (s.loopLength > 2) {
      v.loop = true;
      // A loop running past the sample is cut at the sample's end: start 1000 and loop length 500
      // give playEnd 1500 when the length is 2000, but 1200 when it is 1200.
      if (s.loopStart + s.loopLength <= s.length) {
        v.playEnd = static_cast<std::uint16_t>(s.loopStart + s.loopLength);
      }
    }
  }
  const bool delayed =
      cell.effect == 0xE && (cell.parameter >> 4) == 0xD && (cell.parameter & 0x0F) > 0;
  if (cell.period != 0) {
    // Needs the finetune copied from the sample above. With effect 3 or 5 only the target changes,
    // so the sounding pitch stays and a sample given on the same row keeps its kSampleGiven
    // trigger.
    ch.targetPeriod = PeriodTable[ch.finetune][NearestNote(cell.period)];
    if (delayed) {
      v.trigger = TriggerKind::kNone;  // the note starts at its tick
    } else if (cell.effect != 3 && cell.effect != 5) {
      v.trigger = TriggerKind::kNewNote;
      ch.vibratoPosition = 0;
      ch.period = ch.targetPeriod;
      v.frequency = Frequency(ch.period);
    }
  }
  ch.arpeggioPhase = 0;
  ch.effect = cell.effect;
  ch.parameter = cell.parameter;
  const bool cut_or_delay =
      cell.effect == 0xE && ((cell.parameter >> 4) == 0xC || (cell.parameter >> 4) == 0xD);
  // Effects 0..6 keep the frequency the previous row left (an arpeggio or vibrato offset
  // stays in the pitch); the others return to the base period.
  if (cell.effect >= 7 && !cut_or_delay) v.frequency = Frequency(ch.period);
  GusRowEffect(ch);
}

void Sequencer::SetPosition(std::uint8_t p) {
  // The order position and the start row first: the row counter is what makes the interrupt
  // change pattern. A break asked for by the row in play must not carry over.
  song.orderPosition = p & (kOrderCount - 1);
  song.breakRow = 0;
  song.row = kRowsPerPattern;
  for (ChannelState& ch : channels) {
    ch.volume = 0;
    ch.voice.trigger = TriggerKind::kNone;
  }
}

SongPosition Sequencer::Position() const {
  // GusRow raises orderPosition as soon as a pattern starts, so the one in play is one less. After
  // Start(0), before the first row, the cast gives 255.
  if (gus()) return {static_cast<std::uint8_t>(song.orderPosition - 1), song.row};
  return {song.orderPosition, song.row};
}

// --- SB path -----------------------------------------------------------------------------

void Sequencer::SbTick() {
  if (song.ended) return;
  ++song.tickCounter;
  ++song.tickInRow;
  if (song.tickCounter < song.speed) {
    for (int c = 0; c < channelCount(); ++c) SbTickEffect(channels[c]);
    return;
  }
  song.tickCounter = 0;
  song.tickInRow = 0;
  if (song.patternDelay != 0) {
    for (int c = 0; c < channelCount(); ++c) SbTickEffect(channels[c]);
    SbRowStep();
    return;
  }
  SbRow();
}

void Sequencer::SbRow() {
  song.playingOrder = song.orderPosition;
  song.playingRow = song.row;
  const std::uint8_t order = song.orderPosition & (kOrderCount - 1);
  for (int c = 0; c < channelCount(); ++c) {
    const std::uint8_t column = module_.orderColumns[c][order];
    SbReadCell(channels[c], SbCell::Decode(module_.store.Cell(column, song.row & 63)));
  }
  SbRowStep();
}

void Sequencer::SbReadCell(ChannelState& ch, const SbCell& cell) {
  MixChannel& m = ch.mix;
  // The note, effect and parameter tested here are still the previous row's, so this must come
  // before they are overwritten. After an empty row it returns the step to the base period.
  if (ch.note == 0 && ch.effect == 0 && ch.parameter == 0) SetStep(ch, ch.period);
  ch.note = cell.note;
  ch.effect = cell.effect;
  ch.parameter = cell.parameter;
  if (cell.sample >= 1 && cell.sample <= kSampleCount) {
    const SampleInfo& s = module_.samples[cell.sample];
    ch.sampleNumber = cell.sample;
    ch.volume = m.volume = s.volume;
    ch.finetune = s.finetune;
    if (s.loopLength >= 8) {
      ch.loopStart = s.loopStart;
      ch.loopLength = s.loopLength;
      m.loopStart = s.loopStart;
      m.loopEnd = m.end = static_cast<std::uint16_t>(s.loopStart + s.loopLength);
    } else {
      ch.loopStart = ch.loopLength = 0;
      m.loopStart = m.loopEnd = 0;
    }
    // The sound already playing keeps its data and position.
  }
  if (cell.note != 0) {
    const std::uint8_t sub = cell.parameter >> 4;
    // Set before the period lookup, so the new finetune already applies to this note.
    if (cell.effect == 0xE && sub == 0x5) ch.finetune = cell.parameter & 0x0F;
    if (cell.effect == 3 || cell.effect == 5) {
      SbPortamentoTarget(ch, cell.note);
      SbRowEffect(ch);
      return;
    }
    if (cell.effect == 9) SbSampleOffset(ch);  // records the offset memory
    // Codes 1 and 2 give index 0, codes 3 and 4 index 1, and codes past the table stop at its last
    // note.
    ch.period = PeriodTable[ch.finetune][std::min((cell.note - 1) / 2, kNotes - 1)];
    if (cell.effect == 0xE && sub == 0xD) {
      m.position = m.end;  // silent until the delayed start
      SbRowEffect(ch);
      return;
    }
    if (!(ch.waveControl & 0x04)) ch.vibratoPosition = 0;
    if (!(ch.waveControl & 0x40)) ch.tremoloPosition = 0;
    SbRestartSample(ch);
    SetStep(ch, ch.period);
  }
  SbRowEffect(ch);
}

void Sequencer::SbRowStep() {
  ++song.row;
  if (song.patternDelayRequest != 0) {
    song.patternDelay = song.patternDelayRequest;
    song.patternDelayRequest = 0;
  }
  // A request of 3 makes the row last three row lengths: the count drops to 2, then 1, with the
  // row put back each time, then to 0 and the row moves on. A request of 1 holds nothing.
  if (song.patternDelay != 0 && --song.patternDelay != 0) --song.row;  // the row is held
  // Handled before the end-of-pattern test: a jump from row 63 back to row 16 replaces 64 with 16,
  // so the pattern is not left.
  if (song.loopJump) {
    song.loopJump = false;
    song.row = song.breakRow;
    song.breakRow = 0;
  }
  if (song.row == kRowsPerPattern || song.breakFlag) {
    song.row = song.breakRow;
    song.breakRow = 0;
    song.breakFlag = false;
    song.orderPosition = static_cast<std::uint8_t>((song.orderPosition + 1) & (kOrderCount - 1));
    if (song.orderPosition >= module_.songLength) RestartRule();
  }
}

}  // namespace tidemark::player
