// The effect numbers of a pattern cell, by name: the effect digit and the sub-effects of
// effect E, with the tests both players and the SB load make on them.
#pragma once

#include <cstdint>

namespace tidemark::music {

// A cell's effect digit.
enum class Effect : std::uint8_t {
  kArpeggio = 0x0,
  kPortamentoUp = 0x1,
  kPortamentoDown = 0x2,
  kTonePortamento = 0x3,
  kVibrato = 0x4,
  kTonePortamentoVolumeSlide = 0x5,
  kVibratoVolumeSlide = 0x6,
  kTremolo = 0x7,
  kSyncMarker = 0x8,
  kSampleOffset = 0x9,
  kVolumeSlide = 0xA,
  kPositionJump = 0xB,
  kSetVolume = 0xC,
  kPatternBreak = 0xD,
  kExtended = 0xE,
  kSetSpeedOrTempo = 0xF,
};

// The sub-effects of effect E, selected by the parameter's high nibble.
enum class ExtendedEffect : std::uint8_t {
  kFilter = 0x0,
  kFinePortamentoUp = 0x1,
  kFinePortamentoDown = 0x2,
  kGlissando = 0x3,
  kVibratoWaveform = 0x4,
  kSetFinetune = 0x5,
  kPatternLoop = 0x6,
  kTremoloWaveform = 0x7,
  kPan = 0x8,
  kRetrigger = 0x9,
  kFineVolumeUp = 0xA,
  kFineVolumeDown = 0xB,
  kNoteCut = 0xC,
  kNoteDelay = 0xD,
  kPatternDelay = 0xE,
  kUnused = 0xF,
};

inline Effect EffectOf(std::uint8_t effect) {
  return static_cast<Effect>(effect & 0x0F);
}
inline ExtendedEffect ExtendedOf(std::uint8_t parameter) {
  return static_cast<ExtendedEffect>(parameter >> 4);
}
// Whether a cell's effect and parameter are the sub-effect `sub` of effect E.
inline bool IsExtended(std::uint8_t effect, std::uint8_t parameter, ExtendedEffect sub) {
  return EffectOf(effect) == Effect::kExtended && ExtendedOf(parameter) == sub;
}
// Tone portamento keeps the cell's period as its target instead of playing it.
inline bool IsTonePortamento(std::uint8_t effect) {
  return EffectOf(effect) == Effect::kTonePortamento ||
         EffectOf(effect) == Effect::kTonePortamentoVolumeSlide;
}

}  // namespace tidemark::music
