// The SB path's row and tick actions, in effect order. A cell whose effect and parameter
// are both 0 returns its channel to the period's pitch on every tick; the E sub-effects run
// on every tick, the row's first included, each checking the tick itself. Slides keep
// within the periods 113..856 whatever the finetune; waveforms are sine, ramp and square.
#include <algorithm>

#include "music/sb/sb_sequencer.h"

namespace tidemark::music {
namespace {

constexpr std::uint8_t kSine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                    224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                    212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

constexpr int kLowestPeriod = 113;
constexpr int kHighestPeriod = 856;

enum Waveform : int { kSineWave = 0, kRampWave = 1 };  // 2 and 3: square

constexpr std::uint8_t kFineMask = 0x0F;
constexpr std::uint8_t kFullMask = 0xFF;

// The upper half of the wave: the position, taken as a signed byte, is above 0.
bool UpperHalf(std::uint8_t position) {
  return static_cast<std::int8_t>(position) > 0;
}

int Wave(int waveform, std::uint8_t position) {
  const int i = (position >> 2) & 31;
  switch (waveform & 3) {
    case kSineWave:
      return kSine[i];
    case kRampWave:
      return UpperHalf(position) ? i * 8 : 255 - i * 8;
    default:
      return 255;
  }
}

// The first period of the finetune row not above `period`, or the row's last.
int FirstPeriodNotAbove(const PeriodRow& row, int period) {
  return row[std::min(FirstNoteNotAbove(row, period), kNotes - 1)];
}

}  // namespace

void SbSequencer::VolumeSlide(SbChannelState& ch) {
  Sequencer::VolumeSlide(ch);
  ch.mix.volume = ch.volume;
}

void SbSequencer::SetVolume(SbChannelState& ch, int volume) {
  ch.volume = ch.mix.volume = ClampVolume(volume);
}

void SbSequencer::RowEffect(SbChannelState& ch) {
  const std::uint8_t xy = ch.parameter;
  switch (EffectOf(ch.effect)) {
    case Effect::kArpeggio:
      if (xy != 0) SetStep(ch, ch.period);
      break;
    case Effect::kTonePortamento:
    case Effect::kVibrato:
    case Effect::kTonePortamentoVolumeSlide:
    case Effect::kVibratoVolumeSlide:
    case Effect::kTremolo:
    case Effect::kSyncMarker:
    case Effect::kVolumeSlide:
      SetStep(ch, ch.period);  // the base pitch; the tick actions move from it
      break;
    case Effect::kSampleOffset:
      SampleOffsetRow(ch);
      break;
    case Effect::kPositionJump:
      PositionJumpRow(xy);
      break;
    case Effect::kSetVolume:
      ch.volume = ch.mix.volume = std::min<std::uint8_t>(xy, 64);
      break;
    case Effect::kPatternBreak:
      PatternBreakRow(xy);
      break;
    case Effect::kExtended:
      ExtendedEffects(ch, 0);
      break;
    case Effect::kSetSpeedOrTempo:
      if (SetSpeedOrTempo(xy)) sbSong.tickCounter = 0;  // the current row already lasts it
      break;
    default:
      break;
  }
}

void SbSequencer::TickEffect(SbChannelState& ch) {
  if (ch.effect == 0 && ch.parameter == 0) {
    SetStep(ch, ch.period);
    return;
  }
  const std::uint8_t xy = ch.parameter;
  switch (EffectOf(ch.effect)) {
    case Effect::kArpeggio:
      ArpeggioTick(ch);
      break;
    case Effect::kPortamentoUp:
      Slide(ch, -(xy & sbSong.finePortamentoMask), kLowestPeriod);
      break;
    case Effect::kPortamentoDown:
      Slide(ch, xy & sbSong.finePortamentoMask, kHighestPeriod);
      break;
    case Effect::kTonePortamento:
      TonePortamentoTick(ch, true);
      break;
    case Effect::kVibrato:
      VibratoTick(ch, true);
      break;
    case Effect::kTonePortamentoVolumeSlide:
      TonePortamentoTick(ch, false);
      VolumeSlide(ch);
      break;
    case Effect::kVibratoVolumeSlide:
      VibratoTick(ch, false);
      VolumeSlide(ch);
      break;
    case Effect::kTremolo:
      TremoloTick(ch);
      break;
    case Effect::kSyncMarker:
      // Kept: counted on the row's later ticks, as the original SB player counts it, so a
      // marker in a row at speed 1 goes uncounted.
      SyncMarker(xy);
      break;
    case Effect::kVolumeSlide:
      VolumeSlide(ch);
      break;
    case Effect::kExtended:
      ExtendedEffects(ch, sbSong.tickCounter);
      break;
    default:
      break;
  }
}

// Tick t: t mod 3 = 0 plays the period, 1 and 2 the notes x and y above the first note of
// the finetune row not above it (none: the step stays).
void SbSequencer::ArpeggioTick(SbChannelState& ch) {
  const int phase = sbSong.tickCounter % 3;
  if (phase == 0) {
    SetStep(ch, ch.period);
    return;
  }
  const PeriodRow& row = PeriodTable[ch.finetune];
  const int n = FirstNoteNotAbove(row, ch.period);
  if (n == kNotes) return;
  const int k = phase == 1 ? High(ch.parameter) : Low(ch.parameter);
  SetStep(ch, row[std::min(n + k, kNotes - 1)]);
}

// 1xx, 2xx and the fine portamentos: the mask is 0x0F only for the slide an E1 or E2 asked
// for.
void SbSequencer::Slide(SbChannelState& ch, int amount, int limit) {
  const int p = ch.period + amount;
  ch.period = static_cast<std::uint16_t>(amount < 0 ? std::max(p, limit) : std::min(p, limit));
  SetStep(ch, ch.period);
  sbSong.finePortamentoMask = kFullMask;
}

// The target is the first period of the finetune row not above the cell's raw period, one
// note lower for a negative finetune; a target equal to the period means none.
void SbSequencer::TonePortamentoTarget(SbChannelState& ch, int raw_period) {
  const PeriodRow& row = PeriodTable[ch.finetune];
  int n = std::min(FirstNoteNotAbove(row, raw_period), kNotes - 1);
  if (ch.finetune >= 8 && n > 0) --n;
  ch.targetPeriod = row[n];
  ch.portamentoDirection = 0;
  if (ch.targetPeriod == ch.period) {
    ch.targetPeriod = 0;
  } else if (ch.targetPeriod < ch.period) {
    ch.portamentoDirection = 1;
  }
}

void SbSequencer::TonePortamentoTick(SbChannelState& ch, bool take_speed) {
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
    if (static_cast<std::int16_t>(ch.period) <= target) {
      ch.period = ch.targetPeriod;
      ch.targetPeriod = 0;
    }
  }
  // Glissando plays the slide in notes of the finetune row.
  SetStep(ch,
          ch.glissando != 0 ? FirstPeriodNotAbove(PeriodTable[ch.finetune], ch.period) : ch.period);
}

// The position moves after the step is set; the period itself does not change.
void SbSequencer::VibratoTick(SbChannelState& ch, bool take_parameters) {
  if (take_parameters) RememberVibrato(ch);
  const int delta = (Wave(ch.waveControl, ch.vibratoPosition) * ch.vibratoDepth) >> 7;
  SetStep(ch, UpperHalf(ch.vibratoPosition) ? ch.period + delta : ch.period - delta);
  ch.vibratoPosition = static_cast<std::uint8_t>(ch.vibratoPosition + 4 * ch.vibratoSpeed);
}

// Only the output volume moves, by the wave times the depth over 64.
void SbSequencer::TremoloTick(SbChannelState& ch) {
  if (Low(ch.parameter) != 0) ch.tremoloDepth = static_cast<std::uint8_t>(Low(ch.parameter));
  if (High(ch.parameter) != 0) ch.tremoloSpeed = static_cast<std::uint8_t>(High(ch.parameter));
  const int delta = (Wave(ch.waveControl >> 4, ch.tremoloPosition) * ch.tremoloDepth) >> 6;
  ch.mix.volume =
      ClampVolume(UpperHalf(ch.tremoloPosition) ? ch.volume - delta : ch.volume + delta);
  ch.tremoloPosition = static_cast<std::uint8_t>(ch.tremoloPosition + 4 * ch.tremoloSpeed);
}

// 9xx remembers a non-zero xx; an offset past the sound's end silences the channel.
void SbSequencer::SampleOffsetRow(SbChannelState& ch) {
  if (ch.parameter != 0) ch.offsetMemory = ch.parameter;
  const int offset = ch.offsetMemory * 256;
  if (offset < ch.mix.end) {
    ch.mix.position = static_cast<std::uint16_t>(offset);
  } else {
    ch.mix.end = ch.mix.position;
  }
}

// The pattern change adds 1 and keeps 7 bits, so xx = 0 gives 255 here and then 0.
void SbSequencer::PositionJumpRow(std::uint8_t order) {
  song.orderPosition = static_cast<std::uint8_t>(order - 1);
  song.breakRow = 0;
  sbSong.breakFlag = true;
}

void SbSequencer::PatternBreakRow(std::uint8_t xy) {
  const int target = 10 * High(xy) + Low(xy);
  song.breakRow = static_cast<std::uint8_t>(target > 63 ? 0 : target);
  sbSong.breakFlag = true;
}

// Argument 0 marks the loop row; y > 0 jumps back y times.
void SbSequencer::PatternLoop(SbChannelState& ch, int y) {
  if (y == 0) {
    ch.loopRow = song.row;
    return;
  }
  if (ch.loopCount == 0) {
    ch.loopCount = static_cast<std::uint8_t>(y);
  } else if (--ch.loopCount == 0) {
    return;
  }
  song.breakRow = ch.loopRow;
  sbSong.loopJump = true;
}

void SbSequencer::RestartSample(SbChannelState& ch) {
  MixChannel& m = ch.mix;
  const SampleInfo& s = module_.samples[ch.sampleNumber];
  m.sample = ch.sampleNumber == 0 ? 0 : s.data;
  m.position = 0;
  m.fraction = 0;
  m.end = ch.sampleNumber == 0 ? 0 : s.length;
  m.loopStart = ch.loopStart;
  m.loopEnd = ch.loopEnd;
}

void SbSequencer::ExtendedEffects(SbChannelState& ch, int tick) {
  const int y = Low(ch.parameter);
  switch (ExtendedOf(ch.parameter)) {
    case ExtendedEffect::kFinePortamentoUp:
      if (tick != 0) break;
      sbSong.finePortamentoMask = kFineMask;
      Slide(ch, -(ch.parameter & sbSong.finePortamentoMask), kLowestPeriod);
      break;
    case ExtendedEffect::kFinePortamentoDown:
      if (tick != 0) break;
      sbSong.finePortamentoMask = kFineMask;
      Slide(ch, ch.parameter & sbSong.finePortamentoMask, kHighestPeriod);
      break;
    case ExtendedEffect::kGlissando:
      ch.glissando = static_cast<std::uint8_t>(y);
      break;
    case ExtendedEffect::kVibratoWaveform:
      ch.waveControl = static_cast<std::uint8_t>((ch.waveControl & 0xF0) | y);
      break;
    case ExtendedEffect::kSetFinetune:
      ch.finetune = static_cast<std::uint8_t>(y);
      break;
    case ExtendedEffect::kPatternLoop:
      if (tick == 0) PatternLoop(ch, y);
      break;
    case ExtendedEffect::kTremoloWaveform:
      ch.waveControl = static_cast<std::uint8_t>((ch.waveControl & 0x0F) | (y << 4));
      break;
    case ExtendedEffect::kRetrigger:  // every tick that is a multiple of y, tick 0 included
      if (y != 0 && tick % y == 0) RestartSample(ch);
      break;
    case ExtendedEffect::kFineVolumeUp:
      if (tick == 0) SetVolume(ch, ch.volume + y);
      break;
    case ExtendedEffect::kFineVolumeDown:
      if (tick == 0) SetVolume(ch, ch.volume - y);
      break;
    case ExtendedEffect::kNoteCut:  // y = 0 silences at once
      if (tick == y) ch.volume = ch.mix.volume = 0;
      break;
    case ExtendedEffect::kNoteDelay:
      if (tick == y && ch.note != 0) StartNote(ch);
      break;
    case ExtendedEffect::kPatternDelay:
      if (tick == 0 && sbSong.patternDelay == 0) {
        sbSong.patternDelayRequest = static_cast<std::uint8_t>(y + 1);
      }
      break;
    default:  // Kept: filter, pan and EFx do nothing on this path, as in the original SB player
      break;
  }
}

}  // namespace tidemark::music
