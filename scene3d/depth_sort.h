// Face classification and the painter's order of part 1: faces wholly behind the viewer,
// wholly outside one window edge or facing away are dropped; the rest go into the depth
// list keyed by the sum of their vertices' camera Z, radix-sorted far to near.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "forms/forms.h"
#include "scene3d/mesh.h"

namespace tidemark::scene3d {

inline constexpr std::size_t kBuckets = 32;
inline constexpr std::size_t kBucketEntries = 2'048;

struct DepthEntry {
  std::int32_t key;  // more negative is farther
  std::uint16_t object;
  std::uint16_t face;
};
static_assert(sizeof(DepthEntry) == 8);  // 32 buckets of 16,384 bytes

// The screen-space winding test: culled when >= 0 (facing away or edge-on).
std::int64_t FacingCross(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c);

// How BuildDepthList and SortDepthList run: plain loops, or in AVX-512 registers:
// kFaceBatch faces at a time, and for lists of up to kNetworkEntries a sorting network.
// Both forms give the same list and face fields.
enum class DepthForm { kPlain, kAvx512 };
inline constexpr std::array<forms::Form, 2> kDepthFormList = {
    {{"portable", forms::Level::kPortable}, {"avx512", forms::Level::kAvx512}}};
inline constexpr forms::Loop kDepthForms{"depth", kDepthFormList};
inline constexpr std::size_t kFaceBatch = 16;
inline constexpr std::size_t kNetworkEntries = 256;
// The form the program runs.
inline DepthForm ChosenDepthForm() {
  return forms::Chosen<DepthForm>(kDepthForms);
}

// Classifies the faces of `objects` (scene order) into `list`, which has room for every
// face of them; returns how many entries were listed.
std::size_t BuildDepthList(std::span<const Object3D> objects, std::span<DepthEntry> list,
                           DepthForm form = ChosenDepthForm());
// The AVX-512 classification (depth_sort_avx512.cpp) of the whole batches of kFaceBatch
// faces of object `object`, listed from `out` on; returns how many were listed. x86-64
// builds only, for processors at its level.
std::size_t ListFacesAvx512(std::span<MeshFace> faces, const MeshVertex* vertices,
                            std::uint16_t object, DepthEntry* out);

// Stable sort on the keys' low 20 bits taken as unsigned, with `buckets` (kBuckets x
// kBucketEntries entries) as scratch. `list` holds at most kBucketEntries entries. The
// plain form is a radix sort, five bits a pass.
void SortDepthList(std::span<DepthEntry> list, std::span<DepthEntry> buckets,
                   DepthForm form = ChosenDepthForm());
// The AVX-512 sort (depth_sort_avx512.cpp), for at most kNetworkEntries entries; x86-64
// builds only, for processors at its level.
void SortDepthListAvx512(std::span<DepthEntry> list, std::span<DepthEntry> buckets);

// BuildDepthList, then SortDepthList: the faces to draw, farthest first.
std::span<DepthEntry> SortedFaces(std::span<const Object3D> objects, std::span<DepthEntry> list,
                                  std::span<DepthEntry> buckets);

}  // namespace tidemark::scene3d
