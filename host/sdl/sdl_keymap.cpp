#include "host/sdl/sdl_keymap.h"

namespace tidemark::platform::host {

// SDL numbers its scan codes as the USB keyboard usage page does.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_RETURN == 0x28 && SDL_SCANCODE_LCTRL == 0xE0);

std::optional<PcKey> PcKeyFor(SDL_Scancode scancode) {
  // As an int: clang knows the enumeration's range and calls the test always false.
  const int usage = static_cast<int>(scancode);
  if (usage < 0 || usage > 0xFFFF) return std::nullopt;
  return PcKeyForUsage(static_cast<std::uint16_t>(usage));
}

}  // namespace tidemark::platform::host
