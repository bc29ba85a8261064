// Fuzzes the 3D object file reader with any bytes, and draws every object it accepts from
// four points of the camera path, so a refused file is refused in words and an accepted
// one is safe to transform, clip and fill.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "raster/light_map.h"
#include "scene3d/camera_path.h"
#include "scene3d/depth_sort.h"
#include "scene3d/face_drawing.h"
#include "scene3d/object_loader.h"
#include "scene3d/transform.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/scene3d/test_tables.h"

namespace tidemark::fuzz {
namespace {

using namespace scene3d;

// Built once, on the first accepted object, and only read after that, so each input is drawn
// against the same tables. The light vector gets its full size before the constructor body runs,
// because the fixed-extent span made there must match that length exactly.
struct Tables {
  std::vector<std::uint8_t> light = std::vector<std::uint8_t>(raster::kLightMapBytes);
  std::vector<std::uint8_t> shade = std::vector<std::uint8_t>(65'536, 1);
  EnvTable env = BuildEnvTable();
  Tables() { raster::BuildLightMap(std::span<std::uint8_t, raster::kLightMapBytes>(light)); }
};

void Draw(BuiltMesh& mesh, std::uint32_t tick) {
  static const Tables tables;
  const auto& sine = scene3d::testing::Sine();
  PoseState pose;
  EvaluatePath(CameraPath(), 1, 1'101, tick, pose);
  const raster::ScreenWindow window;
  const Object3D o{mesh.vertices, mesh.faces};
  TransformScene(pose, sine, {&o, 1}, tables.env, window);
  // One entry per face, so the room for the sort grows with the object under test.
  std::vector<DepthEntry> entries(mesh.faces.size());
  std::vector<DepthEntry> buckets(kBuckets * kBucketEntries);
  const auto list = SortedFaces({&o, 1}, entries, buckets);
  // Equal keys may follow each other; a list of no or one face passes without a comparison.
  for (std::size_t i = 1; i < list.size(); ++i) FUZZ_CHECK(list[i - 1].key <= list[i].key);
  std::vector<std::uint8_t> frame(65'536);
  RasterTarget target{frame.data(), tables.light.data(), tables.shade.data(),
                      raster::DivisionTable(scene3d::testing::Divisions().data()), 0};
  std::vector<MeshVertex> pool(raster::kClipPoolRecords);
  raster::ClipVertexPool clipPool(pool.data());
  FaceDrawer drawer(target, clipPool, window);
  // Only an upper bound: the count may fall short of the list, but no face may be counted twice.
  FUZZ_CHECK(drawer.DrawDepthList(list, {&o, 1}) <= list.size());
}

}  // namespace
}  // namespace tidemark::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tidemark::scene3d;
  std::string problem;
  auto mesh = ParseObject(std::span(data, size), tidemark::scene3d::testing::Sine(), problem);
  // Breaks both on a refusal without a message and on an accepted object that left one.
  FUZZ_CHECK(mesh.has_value() == problem.empty());
  if (!mesh) return 0;
  FUZZ_CHECK(mesh->vertices.size() <= kMaxVertices);
  FUZZ_CHECK(mesh->faces.size() <= kMaxFaces);
  for (const MeshFace& f : mesh->faces) {
    for (const std::uint16_t v : f.vertex) FUZZ_CHECK(v < mesh->vertices.size());
    // Compares indices, not positions: a face 3, 3, 5 breaks this, while two different vertices at
    // one point pass.
    FUZZ_CHECK(f.vertex[0] != f.vertex[1] && f.vertex[1] != f.vertex[2] &&
               f.vertex[0] != f.vertex[2]);
  }
  // The four draws share one mesh, so anything a draw changes in it carries over to the next.
  for (const std::uint32_t tick : {0u, 300u, 700u, 1'000u}) tidemark::fuzz::Draw(*mesh, tick);
  return 0;
}
