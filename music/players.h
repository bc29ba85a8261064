// The two music players of the program and the choice between them by the card byte.
#pragma once

#include <cstdint>

#include "music/gus/gus_player.h"
#include "music/sb/sb_player.h"

namespace tidemark::music {

struct MusicPlayers {
  explicit MusicPlayers(platform::MachineInterface& machine) : gus(machine), sb(machine) {}

  // Card 0: none (the show runs silent); card 3: the GUS player; any other: the SB player.
  PlayerEntries* ForCard(std::uint8_t card) {
    if (card == static_cast<std::uint8_t>(CardType::kSilent)) return nullptr;
    if (card == static_cast<std::uint8_t>(CardType::kGravis)) return &gus;
    return &sb;
  }

  GusPlayer gus;
  SbPlayer sb;
};

}  // namespace tidemark::music
