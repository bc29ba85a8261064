// One text line per sequencer tick: music-clock interrupts so far, the order position and
// row in play and the tick within it, speed and tempo, then for every channel its sample,
// period, volume, effect and parameter.
//
//   irq    20 ord   0 row  0 tick 0 spd  6 bpm 125 | 01  428 64 C40 | -- ....  0 000 | ...
#pragma once

#include <string>

#include "music/core/music_player.h"

namespace tidemark::modplayer {

std::string FormatTickLine(const music::MusicPlayer& player);

}  // namespace tidemark::modplayer
