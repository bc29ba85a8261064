// The 3D scene as the main sequence drives it: its start-up steps (objects, depth list,
// division table, light map, environment table) and the part-1 frame (path, transform,
// classification and sort, background window, faces, present).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/machine_interface.h"
#include "raster/division_table.h"
#include "raster/light_map.h"
#include "raster/round_light_map.h"
#include "scene3d/camera_path.h"
#include "scene3d/depth_sort.h"
#include "scene3d/mesh.h"
#include "scene3d/transform.h"
#include "video/frame_buffer.h"
#include "video/sine_table.h"

namespace tidemark::scene3d {

inline constexpr int kMaxObjects = 5;

// The arena bytes an object takes: its vertex and face records and, for object 0, its
// entries of the depth list.
constexpr std::uint32_t ObjectArenaBytes(std::size_t vertices, std::size_t faces) {
  return static_cast<std::uint32_t>(vertices * sizeof(MeshVertex) +
                                    faces * (sizeof(MeshFace) + sizeof(DepthEntry)));
}
// The most a 3D object file may take. The arena requirement covers the program's own
// buffers with room for this in place of the built-in object; a larger file would run
// the arena past a block of that size.
inline constexpr std::uint32_t kFileObjectArenaBytes = 65'536;

// Linear addresses of the arena's fixed buffers the scene uses, and the ShadeTable block.
struct SceneMemory {
  std::uint32_t textureWindow = 0;
  std::uint32_t sineTable = 0;
  std::uint32_t divisionTable = 0;
  std::uint32_t clipVertexPool = 0;
  std::uint32_t depthBuckets = 0;
  std::uint32_t shadeTable = 0;
};

// Takes `size` bytes at ArenaTop and returns their address.
using ArenaAllocator = std::function<std::uint32_t(std::uint32_t size)>;

class Scene {
 public:
  Scene(platform::MachineInterface& machine, video::VideoOutput& video)
      : m_(machine), video_(video) {}

  void SetMemory(const SceneMemory& memory) { memory_ = memory; }

  // The objects of the embedded table, or object 0 from the file the command line names.
  // False, with the file's name and its problem in words, when the file cannot be opened
  // or is refused. The embedded table is checked when it is made; a refusal there throws.
  bool LoadObjects(std::span<const std::uint8_t> table, const ArenaAllocator& allocate,
                   std::string& problem);
  void ReserveDepthList(const ArenaAllocator& allocate);
  void BuildDivisionTable();
  void BuildLightMap();
  void BuildEnvTable() { env_ = scene3d::BuildEnvTable(); }
  // Scene 0, path period `period` ticks, the track into its arena block, keyframe 0.
  void StartPart1(std::int32_t period, const ArenaAllocator& allocate);
  // One frame at TickCounter `tick`, presented.
  void Part1Frame(std::uint32_t tick);

  // Built tables and what was loaded, for --dump-tables and the tests.
  std::span<const std::uint8_t, raster::kLightMapBytes> lightMap() const;
  std::span<const std::int32_t, raster::kDivisionEntries> divisionTable() const;
  const EnvTable& envTable() const { return env_; }
  const std::vector<std::uint8_t>& objectDescription() const { return description_; }
  std::span<const Object3D> objects() const { return {objects_.data(), objectCount_}; }

  std::uint32_t framesDrawn() const { return frames_; }
  std::uint64_t facesDrawn() const { return faces_; }
  // The light map's round model from the start of part 1 on, where it has one; part 2
  // lights its pages through the same map.
  const raster::RoundLightMap* roundLightMap() const { return round_ ? &*round_ : nullptr; }

 private:
  std::span<const std::int16_t> Sine() const;
  // The first command-line argument, as DOS splits the command tail; empty when none.
  bool CommandLineFile(std::string& name) const;
  bool ReadObjectFile(const std::string& name, std::vector<std::uint8_t>& bytes,
                      std::string& problem);
  void PlaceObject(int number, const struct BuiltMesh& mesh, const ArenaAllocator& allocate);

  platform::MachineInterface& m_;
  video::VideoOutput& video_;
  SceneMemory memory_;
  std::array<Object3D, kMaxObjects> objects_{};
  std::size_t objectCount_ = 0;
  std::vector<std::uint8_t> description_;
  std::span<DepthEntry> depthList_;
  EnvTable env_{};
  std::uint32_t track_ = 0;  // the 3,600-byte block, once reserved
  std::int32_t period_ = 1;
  int scene_ = 0;
  PoseState pose_;
  std::uint32_t frames_ = 0;
  std::uint64_t faces_ = 0;
  // Made as part 1 starts (none for a map that is not round).
  std::optional<raster::RoundLightMap> round_;
};

}  // namespace tidemark::scene3d
