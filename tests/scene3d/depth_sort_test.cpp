#include "scene3d/depth_sort.h"

#include <gtest/gtest.h>

#include <vector>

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
  m.vertices.push_back(At(-5, 10, -10, kOutLeft));
  m.vertices.push_back(At(-5, 50, -10, kOutLeft));
  m.vertices.push_back(At(-9, 10, -10, kOutLeft | kOutAbove));
  m.Face(3, 4, 5);
  // One left, one right: clipped later, so listed.
  m.vertices.push_back(At(-5, 10, -10, kOutLeft));
  m.vertices.push_back(At(400, 10, -10, kOutRight));
  m.vertices.push_back(At(-5, 50, -10, kOutLeft));
  m.Face(6, 7, 8);
  // Two behind the viewer and one in front at Z = -40: key -40, no facing test.
  m.vertices.push_back(At(0, 0, 5, kOutLeft));
  m.vertices.push_back(At(0, 0, 0, kOutLeft));
  m.vertices.push_back(At(100, 100, -40, kOutLeft));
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
  EXPECT_EQ(m.faces[3].clipSummary, kOutLeft | kOutRight);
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

}  // namespace
}  // namespace tidemark::scene3d
