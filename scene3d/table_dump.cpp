/*
 * Packs the scene's built tables and loaded object description into named byte buffers, copying
 * them so the result does not depend on the scene afterwards.
 */
#include "scene3d/table_dump.h"

namespace tidemark::scene3d {

std::vector<video::DumpFile> DumpSceneTables(const Scene& scene) {
  std::vector<video::DumpFile> files;
  const auto map = scene.lightMap();
  files.push_back({"lightmap.bin", {map.begin(), map.end()}});
  files.push_back({"env.bin", {scene.envTable().begin(), scene.envTable().end()}});
  video::DumpFile division{"division.bin", {}};
  division.bytes.reserve(raster::kDivisionTableBytes);
  for (const std::int32_t e : scene.divisionTable()) {
    const auto u = static_cast<std::uint32_t>(e);
    // The low byte goes first whatever the host's byte order: -2 is written as FE FF FF FF.
    for (int shift = 0; shift < 32; shift += 8)
      division.bytes.push_back(static_cast<std::uint8_t>(u >> shift));
  }
  files.push_back(std::move(division));
  files.push_back({"object.bin", scene.objectDescription()});
  return files;
}

}  // namespace tidemark::scene3d
