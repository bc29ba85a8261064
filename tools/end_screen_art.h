// The end screen: the group name VELMORA in code page 437 block characters, three empty
// lines and twelve lines of art, every line ended by LF CR, 875 bytes in all.
#pragma once

#include <cstdint>
#include <vector>

namespace tidemark::tools {

inline constexpr std::size_t kEndScreenBytes = 875;

std::vector<std::uint8_t> MakeEndScreenArt();

}  // namespace tidemark::tools
