// The module player without --trace and --wav: the started player's card to the audio
// device in real time, with a one-line position display (order, row, elapsed time) when
// standard output is a terminal.
#pragma once

#include <ostream>

#include "modplayer/player_machine.h"
#include "host/audio/card_audio.h"

namespace tidemark::modplayer {

// Plays for `seconds` from machine time `start`; false with a message on `err` when no
// audio device opens.
bool PlayLive(PlayerMachine& pc, platform::host::CardAudio& cards, platform::Clocks start,
              double seconds, bool terminal, std::ostream& out, std::ostream& err);

}  // namespace tidemark::modplayer
