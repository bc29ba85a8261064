#include "scene3d/depth_sort.h"

#include <array>

namespace tidemark::scene3d {

std::int64_t FacingCross(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
  // 64-bit: points just in front of the viewer project far off screen, where the 32-bit
  // products of the original wrap and would cull or keep faces at random.
  return (std::int64_t{c.screenX} - a.screenX) * (std::int64_t{b.screenY} - a.screenY) -
         (std::int64_t{b.screenX} - a.screenX) * (std::int64_t{c.screenY} - a.screenY);
}

std::size_t BuildDepthList(std::span<const Object3D> objects, std::span<DepthEntry> list) {
  std::size_t count = 0;
  for (std::size_t o = 0; o < objects.size(); ++o) {
    const Object3D& object = objects[o];
    for (std::size_t f = 0; f < object.faces.size(); ++f) {
      MeshFace& face = object.faces[f];
      const MeshVertex* v[3] = {&object.vertices[face.vertex[0]], &object.vertices[face.vertex[1]],
                                &object.vertices[face.vertex[2]]};
      const int behind = v[0]->behind + v[1]->behind + v[2]->behind;
      const std::uint8_t all = v[0]->outcode & v[1]->outcode & v[2]->outcode;
      const std::uint8_t any = v[0]->outcode | v[1]->outcode | v[2]->outcode;
      if (behind == 3 || (behind == 0 && (all != 0 || FacingCross(*v[0], *v[1], *v[2]) >= 0))) {
        continue;
      }
      // Faces cut by the viewer's plane are tested for facing after clipping; their key
      // sums the vertices in front.
      std::int32_t key = 0;
      for (const MeshVertex* p : v) {
        if (!p->behind) key += p->Z;
      }
      face.clipSummary = any;
      face.behindCount = static_cast<std::uint8_t>(behind);
      list[count++] = {key, static_cast<std::uint16_t>(o), static_cast<std::uint16_t>(f)};
    }
  }
  return count;
}

void SortDepthList(std::span<DepthEntry> list, std::span<DepthEntry> buckets) {
  for (int shift = 0; shift < 20; shift += 5) {
    std::array<std::size_t, kBuckets> used{};
    for (const DepthEntry& e : list) {
      const std::size_t b = (static_cast<std::uint32_t>(e.key) >> shift) & (kBuckets - 1);
      buckets[b * kBucketEntries + used[b]++] = e;
    }
    std::size_t at = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
      for (std::size_t i = 0; i < used[b]; ++i) list[at++] = buckets[b * kBucketEntries + i];
    }
  }
}

std::span<DepthEntry> SortedFaces(std::span<const Object3D> objects, std::span<DepthEntry> list,
                                  std::span<DepthEntry> buckets) {
  const auto sorted = list.first(BuildDepthList(objects, list));
  SortDepthList(sorted, buckets);
  return sorted;
}

}  // namespace tidemark::scene3d
