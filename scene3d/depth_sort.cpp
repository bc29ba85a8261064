#include "scene3d/depth_sort.h"

#include <array>
#include <utility>

namespace tidemark::scene3d {

std::int64_t FacingCross(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
  // 64-bit: points just in front of the viewer project far off screen, where the 32-bit
  // products of the original wrap and would cull or keep faces at random.
  return (std::int64_t{c.screenX} - a.screenX) * (std::int64_t{b.screenY} - a.screenY) -
         (std::int64_t{b.screenX} - a.screenX) * (std::int64_t{c.screenY} - a.screenY);
}

namespace {

// Faces `first` on of one object, listed from `out` on; returns how many were listed.
std::size_t ListFaces(std::span<MeshFace> faces, std::size_t first, const MeshVertex* vertices,
                      std::uint16_t object, DepthEntry* out) {
  std::size_t count = 0;
  for (std::size_t f = first; f < faces.size(); ++f) {
    MeshFace& face = faces[f];
    const MeshVertex* v[3] = {&vertices[face.vertex[0]], &vertices[face.vertex[1]],
                              &vertices[face.vertex[2]]};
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
    out[count++] = {key, object, static_cast<std::uint16_t>(f)};
  }
  return count;
}

}  // namespace

std::size_t BuildDepthList(std::span<const Object3D> objects, std::span<DepthEntry> list,
                           [[maybe_unused]] DepthForm form) {
  std::size_t count = 0;
  for (std::size_t o = 0; o < objects.size(); ++o) {
    // Copies of the spans: the byte stores to the faces could alias them otherwise, and
    // each face would read them again.
    const std::span<MeshFace> faces = objects[o].faces;
    const MeshVertex* const vertices = objects[o].vertices.data();
    const auto object = static_cast<std::uint16_t>(o);
    std::size_t first = 0;
#if TIDEMARK_FORMS_X86
    if (form == DepthForm::kAvx512) {
      count += ListFacesAvx512(faces, vertices, object, list.data() + count);
      first = faces.size() / kFaceBatch * kFaceBatch;
    }
#endif
    count += ListFaces(faces, first, vertices, object, list.data() + count);
  }
  return count;
}

void SortDepthList(std::span<DepthEntry> list, std::span<DepthEntry> buckets,
                   [[maybe_unused]] DepthForm form) {
#if TIDEMARK_FORMS_X86
  if (form == DepthForm::kAvx512 && list.size() <= kNetworkEntries) {
    SortDepthListAvx512(list, buckets);
    return;
  }
#endif
  // Counting instead of filling fixed buckets: the bucket sizes of all four passes are
  // counted in one walk, and each pass writes every entry straight to its place, which is
  // where distributing and gathering back would put it. The passes alternate between the
  // list and the bucket block.
  constexpr int kPasses = 4;
  const auto digit = [](const DepthEntry& e, int pass) {
    return (static_cast<std::uint32_t>(e.key) >> (5 * pass)) & (kBuckets - 1);
  };
  std::array<std::array<std::size_t, kBuckets>, kPasses> at{};
  for (const DepthEntry& e : list) {
    for (int pass = 0; pass < kPasses; ++pass) ++at[pass][digit(e, pass)];
  }
  for (auto& starts : at) {
    std::size_t sum = 0;
    for (std::size_t& n : starts) sum += std::exchange(n, sum);
  }
  const std::span<DepthEntry> scratch = buckets.first(list.size());
  for (int pass = 0; pass < kPasses; ++pass) {
    const std::span<DepthEntry> from = pass % 2 == 0 ? list : scratch;
    const std::span<DepthEntry> to = pass % 2 == 0 ? scratch : list;
    for (const DepthEntry& e : from) to[at[pass][digit(e, pass)]++] = e;
  }
}

std::span<DepthEntry> SortedFaces(std::span<const Object3D> objects, std::span<DepthEntry> list,
                                  std::span<DepthEntry> buckets) {
  const auto sorted = list.first(BuildDepthList(objects, list));
  SortDepthList(sorted, buckets);
  return sorted;
}

}  // namespace tidemark::scene3d
