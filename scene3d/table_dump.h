// The --dump-tables files of the 3D scene: lightmap.bin (65,536), env.bin (512, entry 511
// as 0), division.bin (256 x 1024 int32, [d][n] at (d * 1024 + n) * 4) and object.bin
// (the object description as loaded, byte for byte).
#pragma once

#include <vector>

#include "scene3d/scene.h"
#include "video/table_dump.h"

namespace tidemark::scene3d {

std::vector<video::DumpFile> DumpSceneTables(const Scene& scene);

}  // namespace tidemark::scene3d
