#include "host/sdl/sdl_keymap.h"

namespace tidemark::platform::host {

// SDL numbers its scan codes as the USB keyboard usage page does.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_RETURN == 0x28 && SDL_SCANCODE_LCTRL == 0xE0);

std::optional<PcKey> PcKeyFor(SDL_Scancode scancode) {
  // As a number: clang knows the enumeration's range and calls the test always false.
  const int code = static_cast<int>(scancode);
  if (code < 0 || code > 0xFFFF) return std::nullopt;
  return PcKeyForUsage(static_cast<std::uint16_t>(code));
}

}  // namespace tidemark::platform::host
