// The light pass written for AVX2, behind LightPage's choice of path.
#pragma once

#include <cstdint>

#include "video/invitation_pages.h"

namespace tidemark::video {

// Whether the processor runs AVX2 code.
bool HasAvx2();
// LightPage's result, 32 pixels at a time; only where HasAvx2().
void LightPageAvx2(const PageLighting& p, std::int16_t lx, std::int16_t ly);

}  // namespace tidemark::video
