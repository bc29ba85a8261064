// What the two players' sequencers share: the effect numbers, the channel and song state
// both keep, and the pieces of song flow that are the same rule on both paths (the restart
// rule, sync markers, speed and tempo, the volume slide). Each player has its own sequencer
// (gus_sequencer.h, sb_sequencer.h): where a row starts, how the tick counts, how a cell is
// read and what each effect computes differ between them, and each keeps the state only
// its path has in its own channel and song records. Both effect files take the effects in
// effect order, with the larger ones in routines of the same name, so the two read against
// each other effect by effect.
#pragma once

#include <cstdint>

#include "music/core/effect_numbers.h"
#include "music/core/loaded_module.h"
#include "music/core/music_clock.h"
#include "music/core/period_table.h"

namespace tidemark::music {

// The channel state both paths keep; each path's record adds its own.
struct ChannelState {
  std::uint8_t sampleNumber = 0;
  std::uint8_t finetune = 0;
  std::uint8_t volume = 0;
  std::uint16_t period = 0;
  std::uint16_t targetPeriod = 0;
  std::uint8_t effect = 0;
  std::uint8_t parameter = 0;

  std::uint8_t portamentoSpeed = 0;
  std::uint8_t vibratoDepth = 0;
  std::uint8_t vibratoSpeed = 0;
  std::uint8_t vibratoPosition = 0;
};

// The song state both paths keep; each path's sequencer adds its own.
struct SongState {
  std::uint8_t speed = 6;
  std::uint8_t tempo = 125;
  // GUS path: the next order position to play; SB path: the current one.
  std::uint8_t orderPosition = 0;
  // GUS path: rows already read in the pattern (64 or more: the next row starts a new
  // pattern); SB path: the current row.
  std::uint8_t row = 64;
  std::uint8_t breakRow = 0;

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
  Sequencer(const LoadedModule& module, MusicClock& clock) : module_(module), clock_(clock) {}
  virtual ~Sequencer() = default;
  Sequencer(const Sequencer&) = delete;
  Sequencer& operator=(const Sequencer&) = delete;

  int channelCount() const { return module_.channelCount; }
  // Resets the song and every channel to play from `first_order`.
  virtual void Start(std::uint8_t first_order) = 0;
  // One sequencer tick; nothing while no module is loaded.
  virtual void Tick() = 0;
  // GUS path: (order position of the pattern in play, rows read); SB path: (order position,
  // index of the next row to read).
  virtual SongPosition Position() const = 0;
  // Forgets the song and channel state (the free entries).
  virtual void Clear() = 0;
  virtual const ChannelState& channel(int c) const = 0;

  SongState song;

 protected:
  // The song state a start gives on both paths, tempo and phase included.
  void StartSong(std::uint8_t first_order, std::uint8_t first_row);
  // Continue at the restart position, or at order position 0 and `Ended`; speed 6, tempo
  // 125, phase 0.
  void RestartRule();
  void SyncMarker(std::uint8_t value);
  // Fxx: returns true when it set the speed (the path then makes the current row last it).
  bool SetSpeedOrTempo(std::uint8_t value);
  // Axy: x up, else y down, within 0..64.
  static void VolumeSlide(ChannelState& ch);
  // 4xy: a non-zero y replaces the remembered depth, a non-zero x the speed.
  static void RememberVibrato(ChannelState& ch);

  static int High(std::uint8_t parameter) { return parameter >> 4; }
  static int Low(std::uint8_t parameter) { return parameter & 0x0F; }
  static std::uint8_t ClampVolume(int v);

  const LoadedModule& module_;
  MusicClock& clock_;
};

}  // namespace tidemark::music
