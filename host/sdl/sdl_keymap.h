// Host keys as PC keys: SDL's USB-style scan codes to scan code set 1 (the key's position
// on a US keyboard, whatever the host's layout prints on it).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace tidemark::platform::host {

struct PcKey {
  std::uint8_t scanCode = 0;
  bool extended = false;
};

std::optional<PcKey> PcKeyFor(SDL_Scancode scancode);

}  // namespace tidemark::platform::host
