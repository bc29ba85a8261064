// FrameBuffer as part 3 draws into it: 65,536 bytes, the first 64,000 the visible frame.
#pragma once

#include <cstdint>
#include <span>

namespace tidemark::part3 {

using Frame = std::span<std::uint8_t, 65'536>;

}  // namespace tidemark::part3
