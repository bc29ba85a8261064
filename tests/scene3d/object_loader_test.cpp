#include "scene3d/object_loader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/assets.h"
#include "tests/scene3d/object_bytes.h"
#include "tests/scene3d/test_tables.h"

namespace tidemark::scene3d {
namespace {

using testing::Box;
using testing::ObjectSpec;
using testing::RingSpec;
using testing::Sine;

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
  EXPECT_EQ(mesh->faces[0].vertex[0], 0);
  EXPECT_EQ(mesh->faces[0].vertex[1], 3);
  EXPECT_EQ(mesh->faces[0].vertex[2], 1);
  EXPECT_EQ(mesh->faces[2].vertex[0], 0);  // the join starts at ring 1's first point
  EXPECT_EQ(mesh->faces[2].vertex[2], 4);
}

TEST(ObjectLoader, OnePointRingMakesAConeWithoutACap) {
  ObjectSpec o = Box();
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
  const auto with = [](auto change) {
    ObjectSpec o = Box();
    change(o);
    return o.Bytes();
  };
  ObjectSpec manyFaces = Box();
  manyFaces.sections[0].rings.assign(127, RingSpec{});
  manyFaces.sections[0].closed = 1;
  manyFaces.outlines[0].points.resize(20, {1, 1});
  ObjectSpec manyVertices = manyFaces;
  manyVertices.outlines[0].points.resize(40, {1, 1});
  ObjectSpec longEdges = Box();
  longEdges.outlines[0].points = {{-128, -128}, {127, -128}, {127, 127}, {-128, 127}};
  longEdges.sections[0].rings[0].scale = longEdges.sections[0].rings[1].scale = 255;
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* problem;
  } cases[] = {
      {"empty", {}, "ends after 0 bytes, inside the section count"},
      {"no sections", with([](ObjectSpec& o) { o.sectionCount = 0; }), "has 0 sections (1 to 5)"},
      {"six sections", with([](ObjectSpec& o) { o.sectionCount = 6; }), "has 6 sections (1 to 5)"},
      {"128 rings", {1, 128}, "section 1 has 128 rings (at most 127)"},
      {"outline 0", with([](ObjectSpec& o) { o.sections[0].rings[1].outline = 0; }),
       "ring 2 of section 1 names outline 0 (1 to 127)"},
      {"negative outline", with([](ObjectSpec& o) { o.sections[0].rings[0].outline = 200; }),
       "ring 1 of section 1 names outline -56 (1 to 127)"},
      {"undefined outline", with([](ObjectSpec& o) { o.sections[0].rings[1].outline = 9; }),
       "ring 2 of section 1 names outline 9, which the file does not define"},
      {"slot 128", with([](ObjectSpec& o) { o.sections[0].strips[1].slot = 128; }),
       "strip list 2 of section 1 has slot 128 (0 to 127)"},
      {"cap index 0", with([](ObjectSpec& o) { o.sections[0].strips[0].pairs[1].first = 0; }),
       "strip slot 0 of section 1 names points 0 and 3 of outlines with 4 and 4 points"},
      {"cap index past the outline",
       with([](ObjectSpec& o) { o.sections[0].strips[1].pairs[0].second = 5; }),
       "strip slot 2 of section 1 names points 2 and 5 of outlines with 4 and 4 points"},
      {"join index past the outline", with([](ObjectSpec& o) {
         o.sections[0].rings[1].outline = 2;
         o.outlines.push_back({2, {{0, 0}, {9, 0}, {9, 9}}});
         o.sections[0].strips = {{1, {{1, 1}, {4, 4}}}};
       }),
       "strip slot 1 of section 1 names points 4 and 4 of outlines with 4 and 3 points"},
      {"outline of no points", with([](ObjectSpec& o) { o.outlines[0].points.clear(); }),
       "outline record 1 is outline 1 with 0 points (outlines 1 to 127, 1 to 255 points)"},
      {"outline 128", with([](ObjectSpec& o) { o.outlines[0].number = 128; }),
       "outline record 1 is outline 128 with 4 points (outlines 1 to 127, 1 to 255 points)"},
      {"no colours", with([](ObjectSpec& o) { o.colours.clear(); }),
       "ends after 49 bytes, inside the section colours"},
      {"long edges", longEdges.Bytes(), "face 1 has edges too long for its normal in 16 bits"},
      {"coordinate wrap", with([](ObjectSpec& o) { o.sections[0].rings[0].y = -32'768; }),
       "ring 1 of section 1 places a point outside the 16-bit coordinate range"},
      {"2,049 faces and more", manyFaces.Bytes(), "has more than 2,048 faces"},
      {"4,097 vertices and more", manyVertices.Bytes(), "has more than 4,096 vertices"},
      {"65,536 bytes", std::vector<std::uint8_t>(65'536, 1), "is 65536 bytes long (at most 65,535)"},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_FALSE(Parse(c.bytes, problem)) << c.name;
    EXPECT_EQ(problem, c.problem) << c.name;
  }
}

TEST(ObjectLoader, EveryShortenedFileIsRefusedAndTrailingBytesAreIgnored) {
  std::vector<std::uint8_t> bytes = Box().Bytes();
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    std::string problem;
    const std::vector<std::uint8_t> shorter(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(Parse(shorter, problem)) << size;
    EXPECT_NE(problem.find("ends after " + std::to_string(size) + " bytes"), std::string::npos) << problem;
  }
  bytes.push_back(0xFF);
  std::string problem;
  EXPECT_TRUE(Parse(bytes, problem)) << problem;
}

}  // namespace
}  // namespace tidemark::scene3d
