// The one record through which the sound settings travel: the setup screen fills its
// first five fields, the main sequence reads the card to pick a player, and the chosen
// player's init entry reads the whole record.
#pragma once

#include <cstdint>

namespace tidemark {

enum class CardType : std::uint8_t {
  kSilent = 0,
  kSbStereo = 1,
  kSbMono = 2,
  kGravis = 3,
  kSbAwe32 = 4,
};

struct SoundConfig {
  std::uint16_t basePort = 0x220;
  std::uint8_t dmaChannel = 1;
  std::uint8_t irqLine = 7;
  std::uint16_t outputRate = 22'000;
  std::uint8_t card = 0;         // a CardType value
  std::uint8_t clockSource = 0;  // bit 0: 0 = real-time clock, 1 = interval timer
  std::uint8_t firstOrder = 0;
  std::uint8_t restartPosition = 10;
  std::uint8_t flags = 1;
  std::uint8_t masterVolume = 255;
  std::uint8_t musicVolume = 255;
  std::uint8_t effectsVolume = 255;
};

}  // namespace tidemark
