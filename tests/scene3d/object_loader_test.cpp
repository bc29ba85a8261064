/*
 * Feeds object descriptions to the loader and checks the mesh it builds: counts, positions, corner
 * order and normals. One test takes the built-in entry; the others parse bytes written by
 * ObjectSpec::Bytes() or listed by BadObjects(). Refusals are checked by the problem text as well
 * as the empty result, so a description turned down for the wrong reason fails too.
 */
#include "scene3d/object_loader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/assets.h"
#include "tests/support/object_bytes.h"
#include "tests/scene3d/test_tables.h"

namespace tidemark::scene3d {
namespace {

using testing::Box;
using testing::ObjectSpec;
using testing::RingSpec;
using testing::Sine;

// The result is empty when the loader refuses, with its reason in problem; the ASSERT_TRUE calls
// below end a test before it dereferences an empty one.
std::optional<BuiltMesh> Parse(const std::vector<std::uint8_t>& bytes, std::string& problem) {
  return ParseObject(bytes, Sine(), problem);
}

TEST(ObjectLoader, BuiltInTableHoldsOneObjectOf214VerticesAnd416Faces) {
  const auto entries = ObjectTableEntries(data::kObjectTable);
  ASSERT_EQ(entries.size(), 1u);
  std::string problem;
  const auto mesh = ParseObject(entries[0], Sine(), problem);
  ASSERT_TRUE(mesh) << problem;
  EXPECT_EQ(mesh->vertices.size(), 214u);
  EXPECT_EQ(mesh->faces.size(), 416u);
  int colours[256] = {};
  for (const MeshFace& f : mesh->faces) ++colours[f.colour];
  // Sides 2 x 33, 35, 39 and caps 2 x 31, 33, 37: sections 1 and 2 are 182, section 3 89.
  EXPECT_EQ(colours[182], 2 * (35 + 33) + 2 * (33 + 31));
  // The two sums are 264 and 152, together the 416 faces, so no face has a third colour.
  EXPECT_EQ(colours[89], 2 * 39 + 2 * 37);
  for (const MeshVertex& v : mesh->vertices) {
    const double length = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
    EXPECT_GT(length, 240);
    EXPECT_LE(length, 254);
  }
}

TEST(ObjectLoader, BoxCapsJoinAndNormals) {
  std::string problem;
  const auto mesh = Parse(Box().Bytes(), problem);
  ASSERT_TRUE(mesh) << problem;
  ASSERT_EQ(mesh->vertices.size(), 8u);
  // Two cap triangles each, and the side strip of four quads.
  EXPECT_EQ(mesh->faces.size(), 2u + 8u + 2u);
  // The outline's x along x, its y along z; ring 2 is 10 further along y.
  EXPECT_EQ(mesh->vertices[0].x, -300);
  EXPECT_EQ(mesh->vertices[1].x, -280);
  EXPECT_EQ(mesh->vertices[2].z, 20);
  EXPECT_EQ(mesh->vertices[4].y, 10);
  EXPECT_EQ(mesh->vertices[0].y, 0);
  // Strip points count from 1 and vertices from 0: pairs {1, 2}, {4, 3} give corners 1, 4, 2,
  // stored as 0, 3, 1.
  EXPECT_EQ(mesh->faces[0].vertex[0], 0);
  EXPECT_EQ(mesh->faces[0].vertex[1], 3);
  EXPECT_EQ(mesh->faces[0].vertex[2], 1);
  EXPECT_EQ(mesh->faces[2].vertex[0], 0);  // the join starts at ring 1's first point
  EXPECT_EQ(mesh->faces[2].vertex[2], 4);
}

TEST(ObjectLoader, OnePointRingMakesAConeWithoutACap) {
  ObjectSpec o = Box();
  // Ring 1 now has a single point, so its cap strip in slot 0, which names points 1 to 4, adds no
  // face.
  o.sections[0].rings[0].outline = 2;
  o.outlines.push_back({2, {{10, 10}}});
  std::string problem;
  const auto mesh = Parse(o.Bytes(), problem);
  ASSERT_TRUE(mesh) << problem;
  EXPECT_EQ(mesh->vertices.size(), 5u);
  // The fan from the apex (4 faces, the others have two equal corners) and the end cap.
  EXPECT_EQ(mesh->faces.size(), 4u + 2u);
  for (std::size_t f = 0; f < 4; ++f) EXPECT_EQ(mesh->faces[f].vertex[0], 0) << f;
}

TEST(ObjectLoader, FlatFaceGetsAZeroNormalAndUnusedVertexKeepsOne) {
  ObjectSpec o;
  // The strip spans triangles 1, 3, 2 and 2, 3, 3; the second has two equal corners and drops out,
  // and point 4 is in neither.
  o.sections = {{{RingSpec{}}, 0, {{0, {{1, 2}, {3, 3}}}}}};
  o.outlines = {{1, {{0, 0}, {10, 0}, {20, 0}, {5, 5}}}};  // points 1-3 on one line
  o.colours = {1};
  std::string problem;
  const auto mesh = Parse(o.Bytes(), problem);
  ASSERT_TRUE(mesh) << problem;
  ASSERT_EQ(mesh->faces.size(), 1u);
  EXPECT_EQ(mesh->faces[0].nx | mesh->faces[0].ny | mesh->faces[0].nz, 0);
  EXPECT_EQ(mesh->vertices[3].nx | mesh->vertices[3].ny | mesh->vertices[3].nz, 0);
}

TEST(ObjectLoader, RefusesWhatBreaksTheFormatsLimits) {
  for (const auto& c : testing::BadObjects()) {
    std::string problem;
    EXPECT_FALSE(Parse(c.bytes, problem)) << c.name;
    EXPECT_EQ(problem, c.problem) << c.name;
  }
}

TEST(ObjectLoader, EveryShortenedFileIsRefusedAndTrailingBytesAreIgnored) {
  std::vector<std::uint8_t> bytes = Box().Bytes();
  // Box() comes to 50 bytes, so sizes 0 to 49 are tried; 49 lacks just the closing colour byte.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    std::string problem;
    const std::vector<std::uint8_t> shorter(bytes.begin(),
                                            bytes.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(Parse(shorter, problem)) << size;
    EXPECT_NE(problem.find("ends after " + std::to_string(size) + " bytes"), std::string::npos)
        << problem;
  }
  bytes.push_back(0xFF);
  std::string problem;
  EXPECT_TRUE(Parse(bytes, problem)) << problem;
}

}  // namespace
}  // namespace tidemark::scene3d
