// The interface between the main sequence and the two music players. A player is reached
// only through its table of entries, by slot number; every entry returns a success
// indication with its results. The main sequence uses init, load, start, stop and free.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "music/core/sound_config.h"

namespace tidemark::music {

// Shared by the main program and both players; init ignores a call that does not carry it.
inline constexpr std::uint16_t interfaceSignature = 0x4D54;  // "TM"

// What a caller hands to an entry; each entry reads only the fields it takes.
struct PlayerCall {
  std::uint16_t signature = 0;           // init
  const SoundConfig* config = nullptr;   // init
  std::span<const std::uint8_t> image;   // load: the module image as one flat byte range
  std::array<std::uint8_t, 3> values{};  // set volumes (m, b, e), positions, flags
};

struct PlayerResult {
  bool ok = true;
  std::array<std::uint16_t, 3> values{};
};

// The slots the main sequence calls, which differ between the two tables.
struct MainEntrySlots {
  int init;
  int load;
  int start;
  int stop;
  int free;
};

class PlayerEntries {
 public:
  virtual ~PlayerEntries() = default;
  virtual int SlotCount() const = 0;
  virtual MainEntrySlots MainSlots() const = 0;
  // Runs entry `slot`; a slot outside the table fails and does nothing.
  virtual PlayerResult Enter(int slot, const PlayerCall& call) = 0;
};

}  // namespace tidemark::music
