// The row and tick actions of every effect, GUS path and SB path side by side.
#include <algorithm>

#include "player/sequencer.h"

namespace tidemark::player {
namespace {

// Half a sine wave in 32 steps: bits 2 to 6 of a position pick the entry, and the sign is decided
// apart from the table. The SB table differs by one in places, such as 24 against 25 at entry 1,
// so sharing one table would change a path's output.
constexpr std::uint8_t kGusSine[32] = {0,   25,  50,  74,  98,  120, 142, 162, 180, 197, 212,
                                       225, 236, 244, 250, 254, 255, 254, 250, 244, 236, 225,
                                       212, 197, 180, 162, 142, 120, 98,  74,  50,  25};
constexpr std::uint8_t kSbSine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                      224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                      212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

constexpr std::uint8_t kSbLowestPeriod = 113;
constexpr std::uint16_t kSbHighestPeriod = 856;

int High(std::uint8_t parameter) {
  return parameter >> 4;
}
int Low(std::uint8_t parameter) {
  return parameter & 0x0F;
}
// True for positions 1 to 127. Position 0 falls in the other half together with 128 to 255.
bool SignedPositive(std::uint8_t position) {
  return static_cast<std::int8_t>(position) > 0;
}

// SB path waveforms: 0 sine, 1 ramp, 2 and 3 square; the sign comes from the position.
int SbWave(int waveform, std::uint8_t position) {
  // Dropping the two low bits and the top bit leaves a step from 0 to 31. The ramp climbs from 0
  // to 248 in the positive half and, from position 128 on, falls from 255 to 7.
  const int i = (position >> 2) & 31;
  switch (waveform & 3) {
    case 0:
      return kSbSine[i];
    case 1:
      return SignedPositive(position) ? i * 8 : 255 - i * 8;
    default:
      return 255;
  }
}

std::uint8_t ClampVolume(int v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0, 64));
}

}  // namespace

// The high nibble wins: 0x23 slides up by 2 and ignores the 3. On the SB path the mixer channel
// has its own copy of the volume, which must follow.
void Sequencer::VolumeSlide(ChannelState& ch) {
  const int x = High(ch.parameter);
  ch.volume = x != 0 ? ClampVolume(ch.volume + x) : ClampVolume(ch.volume - Low(ch.parameter));
  if (!gus()) ch.mix.volume = ch.volume;
}

// The row is named by where it was read: a jump or break earlier in the row has already
// moved the song's position, and the SB path's tick actions run after its row step.
void Sequencer::SyncMarker(std::uint8_t value) {
  song.SyncValue = value;
  // A row counts once, however many channels or ticks bring a marker; the value above is still
  // updated each time. The SB path relies on this, since it calls here on each later tick of the
  // row.
  if (song.playingOrder == song.syncOrder && song.playingRow == song.syncRow) return;
  ++song.SyncCount;
  song.syncOrder = song.playingOrder;
  song.syncRow = song.playingRow;
}

// One effect carries two settings: 1 to 31 is a speed in ticks per row, 32 to 255 a tempo for the
// clock, and 0 changes nothing.
void Sequencer::SetSpeedOrTempo(std::uint8_t value) {
  if (value == 0) return;
  if (value < 32) {
    song.speed = value;
    // The current row already lasts the new speed.
    if (gus()) {
      song.countdown = value;
    } else {
      song.tickCounter = 0;
    }
    return;
  }
  song.tempo = value;
  clock_.SetTempo(value);
}

// --- GUS path ----------------------------------------------------------------------------

void Sequencer::GusRowEffect(ChannelState& ch) {
  VoiceRecord& v = ch.voice;
  const std::uint8_t xy = ch.parameter;
  switch (ch.effect) {
    case 0x0:
      if (xy != 0) {
        // The three periods are worked out once per row and the ticks just pick one. Notes past
        // the end of the table are held at its last entry, so a high note with a large nibble
        // cannot read outside the row.
        const int n = NearestNote(ch.period);
        const PeriodRow& row = PeriodTable[ch.finetune];
        ch.arpeggio = {row[n], row[std::min(n + High(xy), kNotes - 1)],
                       row[std::min(n + Low(xy), kNotes - 1)]};
      }
      break;
    case 0x3:
      if (xy != 0) ch.portamentoSpeed = xy;
      break;
    case 0x4:
      if (Low(xy) != 0) ch.vibratoDepth = static_cast<std::uint8_t>(Low(xy));
      if (High(xy) != 0) ch.vibratoSpeed = static_cast<std::uint8_t>(High(xy));
      break;
    case 0x8:
      SyncMarker(xy);
      break;
    case 0x9:
      // Keeps the start inside the sample: with playEnd 1000, parameter 5 asks for 1280 and gets
      // 999. An empty sample is handled apart because playEnd - 1 would be -1.
      v.startOffset =
          v.playEnd == 0 ? 0 : static_cast<std::uint16_t>(std::min<int>(xy * 256, v.playEnd - 1));
      break;
    case 0xB:
      song.orderPosition = xy;
      song.row = 63;  // the next row starts a new pattern, at the break row
      break;
    case 0xC:
      ch.volume = std::min<std::uint8_t>(xy, 64);
      break;
    case 0xD:
      song.row = 63;
      // The parameter is read as two decimal digits, so 0x25 means row 25. Rows above 63 are held
      // at 63 here, while the SB path sends them to row 0.
      song.breakRow = static_cast<std::uint8_t>(std::min(10 * High(xy) + Low(xy), 63));
      break;
    case 0xE:
      GusExtendedRow(ch);
      break;
    case 0xF:
      SetSpeedOrTempo(xy);
      break;
    default:
      break;
  }
}

// These sub-effects act once, in the row step; those that wait for a tick are in GusExtendedTick.
// The fine slides change ch.period itself, so the new pitch stays after the row.
void Sequencer::GusExtendedRow(ChannelState& ch) {
  const int y = Low(ch.parameter);
  switch (High(ch.parameter)) {
    case 0x1:
      ch.period = static_cast<std::uint16_t>(std::max<int>(ch.period - y, Lo(ch)));
      ch.voice.frequency = Frequency(ch.period);
      break;
    case 0x2:
      ch.period = static_cast<std::uint16_t>(std::min<int>(ch.period + y, Hi(ch)));
      ch.voice.frequency = Frequency(ch.period);
      break;
    case 0x8:
      ch.voice.wantedPan = static_cast<std::uint8_t>(y);
      break;
    case 0xA:
      ch.volume = ClampVolume(ch.volume + y);
      break;
    case 0xB:
      ch.volume = ClampVolume(ch.volume - y);
      break;
    default:
      break;
  }
}

void Sequencer::GusTonePortamentoTick(ChannelState& ch) {
  const int speed = ch.portamentoSpeed;
  const int target = ch.targetPeriod;
  // Neither step can pass the target, so the second test cannot undo the first. Once the periods
  // are equal, further ticks leave the pitch alone.
  if (ch.period < target)
    ch.period = static_cast<std::uint16_t>(std::min(ch.period + speed, target));
  if (ch.period > target)
    ch.period = static_cast<std::uint16_t>(std::max(ch.period - speed, target));
  ch.voice.frequency = Frequency(ch.period);
}

void Sequencer::GusVibratoTick(ChannelState& ch) {
  // The position moves before the table is read, the reverse of SbVibratoTick. With speed 4 and
  // depth 8, position 0 becomes 16, entry 4 is 98, and 98 * 8 >> 7 gives a delta of 6. Only the
  // voice's frequency bends; ch.period stays the centre of the swing.
  ch.vibratoPosition = static_cast<std::uint8_t>(ch.vibratoPosition + 4 * ch.vibratoSpeed);
  const int delta = (kGusSine[(ch.vibratoPosition >> 2) & 31] * ch.vibratoDepth) >> 7;
  const int out = (ch.vibratoPosition & 0x80) ? ch.period + delta : ch.period - delta;
  ch.voice.frequency = Frequency(std::clamp(out, Lo(ch), Hi(ch)));
}

void Sequencer::GusTickEffect(ChannelState& ch) {
  const std::uint8_t xy = ch.parameter;
  switch (ch.effect) {
    case 0x0:
      ch.voice.frequency = Frequency(ch.arpeggio[ch.arpeggioPhase]);
      break;
    case 0x1: {
      // Held in an int so that a slide larger than the period goes negative and meets the lower
      // limit instead of wrapping to a huge period.
      const int p = ch.period - xy;
      ch.period = static_cast<std::uint16_t>(p < Lo(ch) ? Lo(ch) : p);
      ch.voice.frequency = Frequency(ch.period);
      break;
    }
    case 0x2:
      ch.period = static_cast<std::uint16_t>(std::min(ch.period + xy, Hi(ch)));
      ch.voice.frequency = Frequency(ch.period);
      break;
    case 0x3:
      GusTonePortamentoTick(ch);
      break;
    case 0x4:
      GusVibratoTick(ch);
      break;
    case 0x5:
      // The GUS path slides by x - y at once, where the SB path takes x or else y.
      ch.volume = ClampVolume(ch.volume + High(xy) - Low(xy));
      GusTonePortamentoTick(ch);
      break;
    case 0x6:
      ch.volume = ClampVolume(ch.volume + High(xy) - Low(xy));
      GusVibratoTick(ch);
      break;
    case 0xA:
      VolumeSlide(ch);
      break;
    case 0xE:
      GusExtendedTick(ch);
      break;
    default:
      break;
  }
}

void Sequencer::GusExtendedTick(ChannelState& ch) {
  const int y = Low(ch.parameter);
  // Acts only on the tick where the channel's own counter equals y, so a y of 0 does nothing.
  // Retrigger sets the counter back to 0, which is how it comes round again after another y ticks.
  if (y == 0 || ch.tickCounter != y) return;
  switch (High(ch.parameter)) {
    case 0x9:  // retrigger at ticks y, 2y, 3y, ...
      ch.tickCounter = 0;
      ch.voice.trigger = TriggerKind::kNewNote;
      break;
    case 0xC:  // note cut: the voice stands still and is silent
      ch.period = 0;
      ch.voice.frequency = 0;
      break;
    case 0xD:  // note delay: the last note read starts now
      ch.voice.trigger = TriggerKind::kNewNote;
      ch.vibratoPosition = 0;
      // The pitch comes from targetPeriod, not ch.period, so whatever reads the row has to leave
      // the delayed note's period there.
      ch.period = ch.targetPeriod;
      ch.voice.frequency = Frequency(ch.period);
      break;
    default:
      break;
  }
}

// --- SB path -----------------------------------------------------------------------------

void Sequencer::SbPortamentoTarget(ChannelState& ch, int raw_period) {
  const PeriodRow& row = PeriodTable[ch.finetune];
  // Takes the first note whose period is not above the raw one, or the last note if there is none.
  // Finetunes 8 to 15 then step back one entry, except at entry 0.
  int n = std::min(FirstNoteNotAbove(row, raw_period), kNotes - 1);
  if (ch.finetune >= 8 && n > 0) --n;
  ch.targetPeriod = row[n];
  ch.portamentoDirection = 0;
  if (ch.targetPeriod == ch.period) {
    // A target of 0 is the mark for no slide under way, which SbTonePortamentoTick tests first.
    // Direction 0 raises the period and 1 lowers it.
    ch.targetPeriod = 0;  // nothing to do
  } else if (ch.targetPeriod < ch.period) {
    ch.portamentoDirection = 1;
  }
}

void Sequencer::SbRestartSample(ChannelState& ch) {
  MixChannel& m = ch.mix;
  const SampleInfo& s = module_.samples[ch.sampleNumber];
  // Sample number 0 gives an empty range, with both start and end 0. The loop comes from the
  // channel rather than from the sample's record, and a zero length is stored as loopEnd 0.
  m.sample = ch.sampleNumber == 0 ? 0 : s.data;
  m.position = 0;
  m.fraction = 0;
  m.end = ch.sampleNumber == 0 ? 0 : s.length;
  m.loopStart = ch.loopStart;
  m.loopEnd = ch.loopLength == 0 ? 0 : static_cast<std::uint16_t>(ch.loopStart + ch.loopLength);
}

void Sequencer::SbSampleOffset(ChannelState& ch) {
  // Parameter 0 repeats the last offset used on this channel. For a sample ending at 1000,
  // parameter 3 starts at 768, while 4 asks for 1024 and takes the silent branch.
  if (ch.parameter != 0) ch.offsetMemory = ch.parameter;
  const int offset = ch.offsetMemory * 256;
  if (offset < ch.mix.end) {
    ch.mix.position = static_cast<std::uint16_t>(offset);
  } else {
    ch.mix.end = ch.mix.position;  // past the end: the channel falls silent
  }
}

void Sequencer::SbRowEffect(ChannelState& ch) {
  switch (ch.effect) {
    case 0x0:
      if (ch.parameter != 0) SetStep(ch, ch.period);
      break;
    case 0x3:
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7:
    case 0x8:
    case 0xA:
      // Arpeggio, vibrato and glissando set steps that differ from ch.period, so the row begins by
      // putting the step back on the period.
      SetStep(ch, ch.period);
      break;
    case 0x9:
      SbSampleOffset(ch);
      break;
    case 0xB:
      // Stored one below the order asked for, unlike the GUS path, which stores the parameter
      // itself; parameter 0 wraps to 255. Code that consumes breakFlag has to allow for this.
      song.orderPosition = static_cast<std::uint8_t>(ch.parameter - 1);
      song.breakRow = 0;
      song.breakFlag = true;
      break;
    case 0xC:
      ch.volume = ch.mix.volume = std::min<std::uint8_t>(ch.parameter, 64);
      break;
    case 0xD: {
      const int target = 10 * High(ch.parameter) + Low(ch.parameter);
      song.breakRow = static_cast<std::uint8_t>(target > 63 ? 0 : target);
      song.breakFlag = true;
      break;
    }
    case 0xE:
      SbExtended(ch, 0);
      break;
    case 0xF:
      SetSpeedOrTempo(ch.parameter);
      break;
    default:
      break;
  }
}

void Sequencer::SbSlide(ChannelState& ch, int amount, int limit) {
  const int p = ch.period + amount;
  ch.period = static_cast<std::uint16_t>(amount < 0 ? std::max(p, limit) : std::min(p, limit));
  SetStep(ch, ch.period);
  // The mask is shared by the whole song. Resetting it here confines the 0x0F of a fine slide to
  // that one slide; otherwise later 1xy and 2xy slides would lose their high digit.
  song.finePortamentoMask = 0xFF;
}

void Sequencer::SbArpeggioTick(ChannelState& ch) {
  // The phase follows the song's tick: with parameter 0x47, tick 1 plays four notes up, tick 2
  // seven notes up and tick 3 the base period again.
  const int phase = song.tickCounter % 3;
  if (phase == 0) {
    SetStep(ch, ch.period);
    return;
  }
  const PeriodRow& row = PeriodTable[ch.finetune];
  const int n = FirstNoteNotAbove(row, ch.period);
  if (n == kNotes) return;  // no note at or below the period: the step stays
  const int k = phase == 1 ? High(ch.parameter) : Low(ch.parameter);
  SetStep(ch, row[std::min(n + k, kNotes - 1)]);
}

void Sequencer::SbTonePortamentoTick(ChannelState& ch, bool take_speed) {
  // Effect 5 passes false because its parameter is a volume slide, not a speed; it goes on with
  // the speed already stored.
  if (take_speed && ch.parameter != 0) {
    ch.portamentoSpeed = ch.parameter;
    ch.parameter = 0;  // later ticks and 5xy use the memory
  }
  if (ch.targetPeriod == 0) return;
  const auto target = static_cast<std::int16_t>(ch.targetPeriod);
  if (ch.portamentoDirection == 0) {
    ch.period = static_cast<std::uint16_t>(ch.period + ch.portamentoSpeed);
    if (static_cast<std::int16_t>(ch.period) >= target) {
      ch.period = ch.targetPeriod;
      ch.targetPeriod = 0;
    }
  } else {
    ch.period = static_cast<std::uint16_t>(ch.period - ch.portamentoSpeed);
    // The signed comparison catches a step below zero: 120 - 200 wraps to 65456, which reads as
    // -80 and so counts as having reached the target.
    if (static_cast<std::int16_t>(ch.period) <= target) {
      ch.period = ch.targetPeriod;
      ch.targetPeriod = 0;
    }
  }
  int out = ch.period;
  // Glissando rounds only what is heard to a note of the table. ch.period keeps sliding smoothly,
  // or small speeds might never reach the next note.
  if (ch.glissando != 0) {
    const PeriodRow& row = PeriodTable[ch.finetune];
    out = row[std::min(FirstNoteNotAbove(row, ch.period), kNotes - 1)];
  }
  SetStep(ch, out);
}

void Sequencer::SbVibratoTick(ChannelState& ch, bool take_parameters) {
  if (take_parameters) {
    if (Low(ch.parameter) != 0) ch.vibratoDepth = static_cast<std::uint8_t>(Low(ch.parameter));
    if (High(ch.parameter) != 0) ch.vibratoSpeed = static_cast<std::uint8_t>(High(ch.parameter));
  }
  // The table is read before the position moves, and the positive half raises the period where the
  // GUS path lowers it. At position 16 with depth 8, the sine gives 97 * 8 >> 7 = 6.
  const int delta = (SbWave(ch.waveControl, ch.vibratoPosition) * ch.vibratoDepth) >> 7;
  SetStep(ch, SignedPositive(ch.vibratoPosition) ? ch.period + delta : ch.period - delta);
  ch.vibratoPosition = static_cast<std::uint8_t>(ch.vibratoPosition + 4 * ch.vibratoSpeed);
}

void Sequencer::SbTremoloTick(ChannelState& ch) {
  if (Low(ch.parameter) != 0) ch.tremoloDepth = static_cast<std::uint8_t>(Low(ch.parameter));
  if (High(ch.parameter) != 0) ch.tremoloSpeed = static_cast<std::uint8_t>(High(ch.parameter));
  // The waveform is the high nibble of waveControl; vibrato uses the low one. At position 64 with
  // depth 4, the sine gives 255 * 4 >> 6 = 15, so volume 40 is mixed at 25. ch.volume itself is
  // untouched and remains the base for the next tick.
  const int delta = (SbWave(ch.waveControl >> 4, ch.tremoloPosition) * ch.tremoloDepth) >> 6;
  ch.mix.volume =
      ClampVolume(SignedPositive(ch.tremoloPosition) ? ch.volume - delta : ch.volume + delta);
  ch.tremoloPosition = static_cast<std::uint8_t>(ch.tremoloPosition + 4 * ch.tremoloSpeed);
}

void Sequencer::SbTickEffect(ChannelState& ch) {
  if (ch.effect == 0 && ch.parameter == 0) {
    SetStep(ch, ch.period);
    return;
  }
  const std::uint8_t xy = ch.parameter;
  switch (ch.effect) {
    case 0x0:
      SbArpeggioTick(ch);
      break;
    case 0x1:
      SbSlide(ch, -(xy & song.finePortamentoMask), kSbLowestPeriod);
      break;
    case 0x2:
      SbSlide(ch, xy & song.finePortamentoMask, kSbHighestPeriod);
      break;
    case 0x3:
      SbTonePortamentoTick(ch, true);
      break;
    case 0x4:
      SbVibratoTick(ch, true);
      break;
    case 0x5:
      SbTonePortamentoTick(ch, false);
      VolumeSlide(ch);
      break;
    case 0x6:
      // The parameter belongs to the volume slide, so the vibrato runs on its stored depth and
      // speed.
      SbVibratoTick(ch, false);
      VolumeSlide(ch);
      break;
    case 0x7:
      SbTremoloTick(ch);
      break;
    case 0x8:
      // Counted on the row's later ticks: a marker in a row at speed 1 goes uncounted.
      SyncMarker(xy);
      break;
    case 0xA:
      VolumeSlide(ch);
      break;
    case 0xE:
      SbExtended(ch, song.tickCounter);
      break;
    default:
      break;
  }
}

// The E family runs on every tick, the row's first included; each checks the tick itself.
void Sequencer::SbExtended(ChannelState& ch, int tick) {
  const int y = Low(ch.parameter);
  MixChannel& m = ch.mix;
  switch (High(ch.parameter)) {
    case 0x1:
      if (tick == 0) {
        song.finePortamentoMask = 0x0F;
        SbSlide(ch, -(ch.parameter & song.finePortamentoMask), kSbLowestPeriod);
      }
      break;
    case 0x2:
      if (tick == 0) {
        song.finePortamentoMask = 0x0F;
        SbSlide(ch, ch.parameter & song.finePortamentoMask, kSbHighestPeriod);
      }
      break;
    case 0x3:
      // This and the waveform and finetune settings test no tick: storing the same value again on
      // later ticks changes nothing.
      ch.glissando = static_cast<std::uint8_t>(y);
      break;
    case 0x4:
      ch.waveControl = static_cast<std::uint8_t>((ch.waveControl & 0xF0) | y);
      break;
    case 0x5:
      ch.finetune = static_cast<std::uint8_t>(y);
      break;
    case 0x6:
      if (tick != 0) break;
      if (y == 0) {
        ch.loopRow = song.row;
        break;
      }
      // A count of 0 means no loop is running, so the first pass loads y and later passes count
      // down. With y = 2 the jump is taken twice, and the third pass lets the song go on, leaving
      // the count at 0 for the next loop.
      if (ch.loopCount == 0) {
        ch.loopCount = static_cast<std::uint8_t>(y);
      } else if (--ch.loopCount == 0) {
        break;
      }
      song.breakRow = ch.loopRow;
      song.loopJump = true;
      break;
    case 0x7:
      ch.waveControl = static_cast<std::uint8_t>((ch.waveControl & 0x0F) | (y << 4));
      break;
    case 0x9:
      // Tick 0 is included, so y = 3 restarts on ticks 0, 3 and 6. The test for 0 must come first,
      // as it guards the division.
      if (y != 0 && tick % y == 0) SbRestartSample(ch);
      break;
    case 0xA:
      if (tick == 0) ch.volume = m.volume = ClampVolume(ch.volume + y);
      break;
    case 0xB:
      if (tick == 0) ch.volume = m.volume = ClampVolume(ch.volume - y);
      break;
    case 0xC:
      // Only the volumes drop to 0; the sample's position and the step are left alone, whereas the
      // GUS path stops the voice by zeroing its frequency.
      if (tick == y) ch.volume = m.volume = 0;
      break;
    case 0xD:
      // Needs a note in the cell, which the GUS path does not check. With y = 0 the start falls in
      // the row step itself.
      if (tick == y && ch.note != 0) {
        SbRestartSample(ch);
        SetStep(ch, ch.period);
      }
      break;
    case 0xE:
      // No new request is made while a delay is running, or a row held by its own delay would keep
      // asking for another. The request is y + 1, so parameter 0xE2 stores 3.
      if (tick == 0 && song.patternDelay == 0) {
        song.patternDelayRequest = static_cast<std::uint8_t>(y + 1);
      }
      break;
    default:
      break;
  }
}

}  // namespace tidemark::player
