// Host keys as PC keys: one table of the keys a PC keyboard has, each by its place (scan
// code set 1, the key's position on a US keyboard, whatever the host's layout prints on
// it). The window host names a key by its USB usage (SDL's scan codes are those), the
// page's host by the browser's KeyboardEvent.code.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tidemark::platform::host {

struct PcKey {
  std::uint8_t scanCode = 0;
  bool extended = false;
};

std::optional<PcKey> PcKeyForUsage(std::uint16_t usage);
std::optional<PcKey> PcKeyForCode(std::string_view code);

}  // namespace tidemark::platform::host
