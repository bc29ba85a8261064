#include "music/core/sequencer.h"

#include <algorithm>

namespace tidemark::music {

void Sequencer::StartSong(std::uint8_t first_order, std::uint8_t first_row) {
  song = SongState{};
  song.orderPosition = first_order;
  song.row = first_row;
  clock_.SetTempo(song.tempo);
  clock_.ResetPhase();
}

void Sequencer::RestartRule() {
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
}

// The row is named by where it was read: a jump or break earlier in the row has already
// moved the song's position, and the SB path's tick actions run after its row step.
void Sequencer::SyncMarker(std::uint8_t value) {
  song.SyncValue = value;
  if (song.playingOrder == song.syncOrder && song.playingRow == song.syncRow) return;
  ++song.SyncCount;
  song.syncOrder = song.playingOrder;
  song.syncRow = song.playingRow;
}

bool Sequencer::SetSpeedOrTempo(std::uint8_t value) {
  if (value == 0) return false;
  if (value < 32) {
    song.speed = value;
    return true;
  }
  song.tempo = value;
  clock_.SetTempo(value);
  return false;
}

void Sequencer::VolumeSlide(ChannelState& ch) {
  const int x = High(ch.parameter);
  ch.volume = x != 0 ? ClampVolume(ch.volume + x) : ClampVolume(ch.volume - Low(ch.parameter));
}

void Sequencer::RememberVibrato(ChannelState& ch) {
  if (Low(ch.parameter) != 0) ch.vibratoDepth = static_cast<std::uint8_t>(Low(ch.parameter));
  if (High(ch.parameter) != 0) ch.vibratoSpeed = static_cast<std::uint8_t>(High(ch.parameter));
}

std::uint8_t Sequencer::ClampVolume(int v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0, 64));
}

}  // namespace tidemark::music
