// Host keys as PC keys: SDL's scan codes, which are USB usages, through the hosts' table.
#pragma once

#include <SDL.h>

#include <optional>

#include "host/pc_keys.h"

namespace tidemark::platform::host {

std::optional<PcKey> PcKeyFor(SDL_Scancode scancode);

}  // namespace tidemark::platform::host
