// The GUS path's row and tick actions, in effect order. The tick actions run only when a
// cell's effect and parameter are not both 0; the row actions after the cell's sample and
// note. Slides keep within the channel's finetune row (lo = its last period, hi = its
// first); only the sine waveform exists.
#include <algorithm>

#include "music/gus/gus_sequencer.h"

namespace tidemark::music {
namespace {

constexpr std::uint8_t kSine[32] = {0,   25,  50,  74,  98,  120, 142, 162, 180, 197, 212,
                                    225, 236, 244, 250, 254, 255, 254, 250, 244, 236, 225,
                                    212, 197, 180, 162, 142, 120, 98,  74,  50,  25};

// GUS path: position bit 7 set means the lower half of the wave (the period rises).
constexpr std::uint8_t kLowerHalf = 0x80;

}  // namespace

void GusSequencer::RowEffect(GusChannelState& ch) {
  const std::uint8_t xy = ch.parameter;
  switch (EffectOf(ch.effect)) {
    case Effect::kArpeggio:
      if (xy != 0) ArpeggioRow(ch);
      break;
    case Effect::kTonePortamento:
      if (xy != 0) ch.portamentoSpeed = xy;
      break;
    case Effect::kVibrato:
      RememberVibrato(ch);
      break;
    case Effect::kSyncMarker:
      SyncMarker(xy);
      break;
    case Effect::kSampleOffset:
      SampleOffsetRow(ch);
      break;
    case Effect::kPositionJump:
      PositionJumpRow(xy);
      break;
    case Effect::kSetVolume:
      ch.volume = std::min<std::uint8_t>(xy, 64);
      break;
    case Effect::kPatternBreak:
      PatternBreakRow(xy);
      break;
    case Effect::kExtended:
      ExtendedRow(ch);
      break;
    case Effect::kSetSpeedOrTempo:
      if (SetSpeedOrTempo(xy)) countdown = xy;  // the current row already lasts it
      break;
    default:
      break;
  }
}

void GusSequencer::TickEffect(GusChannelState& ch) {
  const std::uint8_t xy = ch.parameter;
  switch (EffectOf(ch.effect)) {
    case Effect::kArpeggio:
      // The phase, advanced by the tick: +x, +y, base, +x, ...
      ch.voice.frequency = Frequency(ch.arpeggio[ch.arpeggioPhase]);
      break;
    case Effect::kPortamentoUp:
      PortamentoUp(ch, xy);
      break;
    case Effect::kPortamentoDown:
      PortamentoDown(ch, xy);
      break;
    case Effect::kTonePortamento:
      TonePortamentoTick(ch);
      break;
    case Effect::kVibrato:
      VibratoTick(ch);
      break;
    case Effect::kTonePortamentoVolumeSlide:
      // Kept: this path slides by x - y at once, where the SB path takes x or else y.
      ch.volume = ClampVolume(ch.volume + High(xy) - Low(xy));
      TonePortamentoTick(ch);
      break;
    case Effect::kVibratoVolumeSlide:
      ch.volume = ClampVolume(ch.volume + High(xy) - Low(xy));
      VibratoTick(ch);
      break;
    case Effect::kVolumeSlide:
      VolumeSlide(ch);
      break;
    case Effect::kExtended:
      ExtendedTick(ch);
      break;
    default:  // Kept: tremolo does nothing on this path, as in the original GUS player
      break;
  }
}

void GusSequencer::ArpeggioRow(GusChannelState& ch) {
  const int n = NearestNote(ch.period);
  const PeriodRow& row = PeriodTable[ch.finetune];
  ch.arpeggio = {row[n], row[std::min(n + High(ch.parameter), kNotes - 1)],
                 row[std::min(n + Low(ch.parameter), kNotes - 1)]};
}

// 1xx and E1y: the period falls, not below lo (a result below 0 also gives lo).
void GusSequencer::PortamentoUp(GusChannelState& ch, int amount) {
  ch.period = static_cast<std::uint16_t>(std::max(ch.period - amount, Lo(ch)));
  ch.voice.frequency = Frequency(ch.period);
}

// 2xx and E2y: the period rises, not above hi.
void GusSequencer::PortamentoDown(GusChannelState& ch, int amount) {
  ch.period = static_cast<std::uint16_t>(std::min(ch.period + amount, Hi(ch)));
  ch.voice.frequency = Frequency(ch.period);
}

void GusSequencer::TonePortamentoTick(GusChannelState& ch) {
  const int speed = ch.portamentoSpeed;
  const int target = ch.targetPeriod;
  if (ch.period < target) {
    ch.period = static_cast<std::uint16_t>(std::min(ch.period + speed, target));
  }
  if (ch.period > target) {
    ch.period = static_cast<std::uint16_t>(std::max(ch.period - speed, target));
  }
  ch.voice.frequency = Frequency(ch.period);
}

// The position moves first; the period itself does not change.
void GusSequencer::VibratoTick(GusChannelState& ch) {
  ch.vibratoPosition = static_cast<std::uint8_t>(ch.vibratoPosition + 4 * ch.vibratoSpeed);
  const int delta = (kSine[(ch.vibratoPosition >> 2) & 31] * ch.vibratoDepth) >> 7;
  const int out = (ch.vibratoPosition & kLowerHalf) ? ch.period + delta : ch.period - delta;
  ch.voice.frequency = Frequency(std::clamp(out, Lo(ch), Hi(ch)));
}

// Past the sample's end the voice plays its last byte.
void GusSequencer::SampleOffsetRow(GusChannelState& ch) {
  VoiceRecord& v = ch.voice;
  v.startOffset =
      v.playEnd == 0 ? 0
                     : static_cast<std::uint16_t>(std::min<int>(ch.parameter * 256, v.playEnd - 1));
}

// The next row starts a new pattern, at the break row.
void GusSequencer::PositionJumpRow(std::uint8_t order) {
  song.orderPosition = order;
  song.row = kRowsPerPattern - 1;
}

void GusSequencer::PatternBreakRow(std::uint8_t xy) {
  song.row = kRowsPerPattern - 1;
  song.breakRow = static_cast<std::uint8_t>(std::min(10 * High(xy) + Low(xy), 63));
}

void GusSequencer::ExtendedRow(GusChannelState& ch) {
  const int y = Low(ch.parameter);
  switch (ExtendedOf(ch.parameter)) {
    case ExtendedEffect::kFinePortamentoUp:  // once, at the row
      PortamentoUp(ch, y);
      break;
    case ExtendedEffect::kFinePortamentoDown:
      PortamentoDown(ch, y);
      break;
    case ExtendedEffect::kPan:
      ch.voice.wantedPan = static_cast<std::uint8_t>(y);  // taken at the next start pass
      break;
    case ExtendedEffect::kFineVolumeUp:
      ch.volume = ClampVolume(ch.volume + y);
      break;
    case ExtendedEffect::kFineVolumeDown:
      ch.volume = ClampVolume(ch.volume - y);
      break;
    default:  // Kept: glissando, waveforms, finetune, pattern loop and delay: SB path only
      break;
  }
}

// Retrigger, note cut and note delay act when the channel's tick counter reaches y; y = 0
// does nothing.
void GusSequencer::ExtendedTick(GusChannelState& ch) {
  const int y = Low(ch.parameter);
  if (y == 0 || ch.tickCounter != y) return;
  switch (ExtendedOf(ch.parameter)) {
    case ExtendedEffect::kRetrigger:  // at ticks y, 2y, 3y, ...
      ch.tickCounter = 0;
      ch.voice.trigger = TriggerKind::kNewNote;
      break;
    case ExtendedEffect::kNoteCut:  // the voice stands still and is silent
      ch.period = 0;
      ch.voice.frequency = 0;
      break;
    case ExtendedEffect::kNoteDelay:  // the last note read starts now
      StartNote(ch);
      break;
    default:
      break;
  }
}

}  // namespace tidemark::music
