#include "scene3d/depth_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "data/assets.h"
#include "scene3d/object_loader.h"
#include "scene3d/transform.h"
#include "tests/scene3d/test_tables.h"

namespace tidemark::scene3d {
namespace {

MeshVertex At(std::int32_t x, std::int32_t y, std::int16_t z, std::uint8_t outcode = 0) {
  MeshVertex v{};
  v.screenX = x;
  v.screenY = y;
  v.Z = z;
  v.behind = z >= 0;
  v.outcode = outcode;
  return v;
}

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<MeshFace> faces;
  std::vector<DepthEntry> list = std::vector<DepthEntry>(16);

  void Face(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    faces.push_back({{a, b, c}, 0, 0, 0, 0, 0, 0});
  }
  std::vector<DepthEntry> Listed() {
    const Object3D o{vertices, faces};
    list.resize(BuildDepthList({&o, 1}, list));
    return list;
  }
};

TEST(DepthList, ClassifiesByBehindCountOutcodesAndFacing) {
  Mesh m;
  // 0-2: a front-facing triangle (screen cross < 0); 3-5 the same wound the other way.
  m.vertices = {At(10, 10, -10), At(50, 10, -20), At(10, 50, -30)};
  m.Face(0, 1, 2);  // listed, key -60
  m.Face(0, 2, 1);  // faces away
  // Wholly left of the window: every outcode has bit 1.
  m.vertices.push_back(At(-5, 10, -10, raster::kOutLeft));
  m.vertices.push_back(At(-5, 50, -10, raster::kOutLeft));
  m.vertices.push_back(At(-9, 10, -10, raster::kOutLeft | raster::kOutAbove));
  m.Face(3, 4, 5);
  // One left, one right: clipped later, so listed.
  m.vertices.push_back(At(-5, 10, -10, raster::kOutLeft));
  m.vertices.push_back(At(400, 10, -10, raster::kOutRight));
  m.vertices.push_back(At(-5, 50, -10, raster::kOutLeft));
  m.Face(6, 7, 8);
  // Two behind the viewer and one in front at Z = -40: key -40, no facing test.
  m.vertices.push_back(At(0, 0, 5, raster::kOutLeft));
  m.vertices.push_back(At(0, 0, 0, raster::kOutLeft));
  m.vertices.push_back(At(100, 100, -40, raster::kOutLeft));
  m.Face(9, 10, 11);
  m.Face(9, 11, 10);
  // All three behind: dropped whatever the outcodes say.
  m.vertices.push_back(At(0, 0, 1));
  m.vertices.push_back(At(9, 0, 2));
  m.vertices.push_back(At(0, 9, 3));
  m.Face(12, 13, 14);

  const auto listed = m.Listed();
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0].face, 0);
  EXPECT_EQ(listed[0].key, -60);
  EXPECT_EQ(listed[1].face, 3);
  EXPECT_EQ(m.faces[3].clipSummary, raster::kOutLeft | raster::kOutRight);
  EXPECT_EQ(listed[2].face, 4);
  EXPECT_EQ(listed[2].key, -40);
  EXPECT_EQ(m.faces[4].behindCount, 2);
  EXPECT_EQ(listed[3].face, 5);
}

TEST(DepthList, SortsFarthestFirstAndKeepsTiesInListOrder) {
  std::vector<DepthEntry> list = {{-2, 0, 0},  {-98'304, 0, 1}, {-500, 0, 2},
                                  {-3, 0, 3},  {-500, 0, 4},    {-31, 0, 5},
                                  {-32, 0, 6}, {-500, 0, 7},    {-65'536, 0, 8}};
  std::vector<DepthEntry> buckets(kBuckets * kBucketEntries);
  SortDepthList(list, buckets);
  const std::uint16_t order[] = {1, 8, 2, 4, 7, 6, 5, 3, 0};
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].face, order[i]) << i;
}

std::vector<DepthForm> Forms() {
  return forms::Runnable<DepthForm>(kDepthForms);
}

// The order the sort must give: the keys' low 20 bits as unsigned, ties in list order.
std::vector<DepthEntry> Ordered(std::vector<DepthEntry> list) {
  std::stable_sort(list.begin(), list.end(), [](const DepthEntry& a, const DepthEntry& b) {
    return (static_cast<std::uint32_t>(a.key) & 0xF'FFFF) <
           (static_cast<std::uint32_t>(b.key) & 0xF'FFFF);
  });
  return list;
}

bool SameEntries(const std::vector<DepthEntry>& a, const std::vector<DepthEntry>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.key == y.key && x.object == y.object && x.face == y.face;
  });
}

// Every length up to past the network's limit, with keys from the whole 32-bit range, the
// range that occurs, and a handful of values (many ties), the extremes among them.
TEST(DepthList, SortGivesTheStableOrderOfTheLowBits) {
  std::mt19937 random(15);
  constexpr std::int32_t kExtremes[] = {std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max(),
                                        0,
                                        -1,
                                        -2,
                                        -98'304,
                                        0xF'FFFF,
                                        0x10'0000};
  const auto key = [&](int kind) -> std::int32_t {
    switch (kind) {
      case 0:
        return static_cast<std::int32_t>(random());
      case 1:
        return std::uniform_int_distribution<std::int32_t>(-98'304, -1)(random);
      default:
        return kExtremes[random() % std::size(kExtremes)];
    }
  };
  std::vector<DepthEntry> buckets(kBuckets * kBucketEntries);
  for (const DepthForm form : Forms()) {
    for (std::size_t n = 0; n <= kNetworkEntries + 40; ++n) {
      for (int kind = 0; kind < 3; ++kind) {
        std::vector<DepthEntry> list(n);
        for (std::size_t i = 0; i < n; ++i) {
          list[i] = {key(kind), static_cast<std::uint16_t>(i % 3), static_cast<std::uint16_t>(i)};
        }
        const std::vector<DepthEntry> expected = Ordered(list);
        SortDepthList(list, buckets, form);
        ASSERT_TRUE(SameEntries(list, expected))
            << "form " << static_cast<int>(form) << ", " << n << " entries, kind " << kind;
      }
    }
  }
  // The longest list the buckets take.
  std::vector<DepthEntry> list(kBucketEntries);
  for (std::size_t i = 0; i < list.size(); ++i) {
    list[i] = {key(static_cast<int>(i % 3)), 0, static_cast<std::uint16_t>(i)};
  }
  const std::vector<DepthEntry> expected = Ordered(list);
  SortDepthList(list, buckets);
  EXPECT_TRUE(SameEntries(list, expected));
}

// Random meshes of every face count up to three batches and a bit: vertices with random
// behind flags and outcodes, camera Z and screen positions far apart (the facing test's
// products need 64 bits), faces sharing vertices and stale face fields; each form lists
// the same entries and writes the same face records.
TEST(DepthList, FormsAgreeOnRandomMeshes) {
  std::mt19937 random(46);
  const auto any = [&](std::int32_t lo, std::int32_t hi) {
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(random);
  };
  for (std::size_t n = 0; n <= 52; ++n) {
    std::vector<MeshVertex> vertices(12);
    for (MeshVertex& v : vertices) {
      // Mostly in front, so that the facing test decides.
      v = At(any(-(1 << 30), 1 << 30), any(-(1 << 30), 1 << 30),
             static_cast<std::int16_t>(any(-32'768, 6'000)), static_cast<std::uint8_t>(any(0, 15)));
      if (any(0, 3) == 0) v = At(any(-50, 370), any(-50, 250), v.Z, v.outcode);
    }
    std::vector<MeshFace> faces(n);
    for (MeshFace& f : faces) {
      f = {{static_cast<std::uint16_t>(any(0, 11)), static_cast<std::uint16_t>(any(0, 11)),
            static_cast<std::uint16_t>(any(0, 11))},
           static_cast<std::uint8_t>(any(0, 255)),
           static_cast<std::uint8_t>(any(0, 255)),
           0,
           0,
           0,
           static_cast<std::uint8_t>(any(0, 255))};
    }
    std::vector<std::vector<DepthEntry>> lists;
    std::vector<std::vector<MeshFace>> written;
    for (const DepthForm form : Forms()) {
      std::vector<MeshFace> copy = faces;
      // Two objects, so that the object numbers are listed too.
      const Object3D objects[2] = {{vertices, copy}, {vertices, std::span(copy).first(n / 2)}};
      std::vector<DepthEntry> list(n + n / 2);
      list.resize(BuildDepthList(objects, list, form));
      lists.push_back(list);
      written.push_back(copy);
    }
    for (std::size_t i = 1; i < lists.size(); ++i) {
      ASSERT_TRUE(SameEntries(lists[0], lists[i])) << n << " faces";
      ASSERT_TRUE(n == 0 ||
                  std::memcmp(written[0].data(), written[i].data(), n * sizeof(MeshFace)) == 0)
          << n;
    }
  }
}

// The list of every tick of the flight against one built from the rules and sorted by
// std::stable_sort, with the face fields written for the faces listed.
TEST(DepthList, TheWholeFlightIsListedAndSortedAsTheRulesSay) {
  std::string problem;
  BuiltMesh mesh =
      *ParseObject(ObjectTableEntries(data::kObjectTable)[0], testing::Sine(), problem);
  const Object3D o{mesh.vertices, mesh.faces};
  const EnvTable env = BuildEnvTable();
  std::vector<DepthEntry> buckets(kBuckets * kBucketEntries);
  std::size_t listed = 0;
  for (std::uint32_t tick = 0; tick < 1'101; ++tick) {
    PoseState pose;
    EvaluatePath(CameraPath(), 1, 1'101, tick, pose);
    TransformScene(pose, testing::Sine(), {&o, 1}, env, raster::ScreenWindow{});
    std::vector<MeshFace> faces = mesh.faces;
    std::vector<DepthEntry> expected;
    for (std::size_t f = 0; f < faces.size(); ++f) {
      const MeshVertex& a = mesh.vertices[faces[f].vertex[0]];
      const MeshVertex& b = mesh.vertices[faces[f].vertex[1]];
      const MeshVertex& c = mesh.vertices[faces[f].vertex[2]];
      const int behind = a.behind + b.behind + c.behind;
      if (behind == 3) continue;
      if (behind == 0 && ((a.outcode & b.outcode & c.outcode) != 0 || FacingCross(a, b, c) >= 0)) {
        continue;
      }
      faces[f].clipSummary = a.outcode | b.outcode | c.outcode;
      faces[f].behindCount = static_cast<std::uint8_t>(behind);
      const std::int32_t key = (a.behind ? 0 : a.Z) + (b.behind ? 0 : b.Z) + (c.behind ? 0 : c.Z);
      expected.push_back({key, 0, static_cast<std::uint16_t>(f)});
    }
    expected = Ordered(expected);
    listed += expected.size();
    for (const DepthForm form : Forms()) {
      std::vector<DepthEntry> list(mesh.faces.size());
      list.resize(BuildDepthList({&o, 1}, list, form));
      ASSERT_EQ(std::memcmp(faces.data(), mesh.faces.data(), faces.size() * sizeof(MeshFace)), 0)
          << "tick " << tick;
      SortDepthList(list, buckets, form);
      ASSERT_TRUE(SameEntries(list, expected))
          << "tick " << tick << ", form " << static_cast<int>(form);
    }
  }
  EXPECT_GT(listed, 100'000u);  // about 120 faces a frame
}

}  // namespace
}  // namespace tidemark::scene3d
