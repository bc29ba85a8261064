/*
 * Tests the two cuts a face can go through: at the viewer's plane, for corners behind the viewer,
 * and at the edges of the screen window. The first tests call the window clipper and the
 * near-point routine directly with hand-made vertices. The later ones send a single face through
 * transform, depth list and face drawer, then count the pixels it left. Both cuts take their new
 * vertices from a pool of records that the test owns.
 */
#include <gtest/gtest.h>

#include <vector>

#include "raster/polygon_clipper.h"
#include "scene3d/depth_sort.h"
#include "scene3d/face_drawing.h"
#include "scene3d/transform.h"
#include "tests/scene3d/test_tables.h"

namespace tidemark::scene3d {
namespace {

const raster::ScreenWindow kWindow;

MeshVertex OnScreen(std::int32_t x, std::int32_t y, std::uint16_t u = 0) {
  MeshVertex v{};
  v.screenX = x;
  v.screenY = y;
  v.u = u;
  v.outcode = Outcode(x, y, kWindow);
  return v;
}

// The pool keeps a pointer into records, so records must be declared before it and must not be
// resized while the pool is in use.
struct Clip {
  std::vector<MeshVertex> records = std::vector<MeshVertex>(raster::kClipPoolRecords);
  raster::ClipVertexPool pool{records.data()};
  raster::PolygonLists lists;

  // The lists hold pointers to the caller's vertices, so polygon must outlive the result. The
  // vertex count is reset for each run but the pool is not.
  const raster::PolygonList* Run(std::vector<MeshVertex>& polygon) {
    lists.one.count = 0;
    for (MeshVertex& v : polygon) lists.one.Add(&v);
    return raster::ClipToWindow(lists, pool, kWindow);
  }
};

TEST(WindowClipper, VerticesOnDifferentSidesAreClippedNotRejected) {
  Clip c;
  std::vector<MeshVertex> tri = {OnScreen(-40, 100, 0), OnScreen(360, 80, 200),
                                 OnScreen(160, 150, 100)};
  const raster::PolygonList* out = c.Run(tri);
  ASSERT_NE(out, nullptr);
  // The left and right corners lie outside and are each replaced by two crossings; with the third
  // corner kept, that makes 2 + 2 + 1 = 5 vertices, four of them from the pool.
  ASSERT_EQ(out->count, 5u);
  for (std::size_t i = 0; i < out->count; ++i) {
    const MeshVertex& v = *out->vertex[i];
    EXPECT_GE(v.screenX, 0);
    EXPECT_LE(v.screenX, 320);
    EXPECT_EQ(Outcode(v.screenX, v.screenY, kWindow), 0);
  }
  // First the left edge's crossing, a tenth of the way to the right vertex (t = 3,276).
  EXPECT_EQ(out->vertex[0]->screenX, 0);
  EXPECT_EQ(out->vertex[0]->screenY, 99);
  EXPECT_EQ(out->vertex[0]->u, 20);
  EXPECT_EQ(out->vertex[1]->screenX, 320);
  // Compares addresses: a corner inside the window is passed on as itself, not as a copy.
  EXPECT_EQ(out->vertex[3], &tri[2]);
  EXPECT_EQ(c.pool.used(), 4u);
}

TEST(WindowClipper, AllOutsideOnDifferentSidesMayLeaveNothing) {
  Clip c;
  // Left, above, and both: the triangle passes the window's top-left corner.
  std::vector<MeshVertex> tri = {OnScreen(-20, 10), OnScreen(10, -20), OnScreen(-30, -30)};
  // The three outcodes share no bit, so a quick test on them cannot reject the triangle. Its
  // nearest edge runs along x + y = -10, short of the corner at 0,0, and the emptiness shows only
  // after clipping.
  EXPECT_EQ(c.Run(tri), nullptr);
}

TEST(WindowClipper, PointsOnTheBoundsAreInside) {
  Clip c;
  std::vector<MeshVertex> tri = {OnScreen(320, 0), OnScreen(320, 200), OnScreen(0, 200)};
  const raster::PolygonList* out = c.Run(tri);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->count, 3u);
  EXPECT_EQ(c.pool.used(), 0u);
}

TEST(NearPoint, CrossesTheViewersPlaneAndProjectsAtZMinusTwo) {
  std::vector<MeshVertex> records(raster::kClipPoolRecords);
  raster::ClipVertexPool pool(records.data());
  MeshVertex behind{}, front{};
  behind.X = 100;
  behind.Y = -4;
  behind.Z = 10;
  behind.u = 200;
  front.X = 0;
  front.Y = 4;
  front.Z = -10;
  front.u = 100;
  const MeshVertex* n = NearPoint(behind, front, pool, kWindow);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->X, 50);  // half way: t = 10 * 32768 / 20
  EXPECT_EQ(n->Y, 0);
  EXPECT_EQ(n->u, 150);
  // The crossing has Z = 0, which cannot be divided by, so -2 stands in for it: the factor is 256
  // / -2 = -128 and x is 160 - 6,400 = -6,240, far to the left.
  EXPECT_EQ(n->screenX, 160 - 128 * 50);
  EXPECT_EQ(n->screenY, 100);
  EXPECT_EQ(n->outcode, raster::kOutLeft);
}

// A face in camera space, moved and projected with the identity and classified, then
// drawn through the face drawer.
struct Camera {
  std::vector<MeshVertex> vertices;
  std::vector<MeshFace> faces;
  // The frame starts at 0 and the shade table is filled with 9, so drawn pixels can be counted as
  // nonzero bytes. At 65,536 bytes the frame also has room behind the 64,000 of the window, where
  // stray writes would show.
  std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(65'536, 0);
  std::vector<std::uint8_t> light = std::vector<std::uint8_t>(65'536, 3);
  std::vector<std::uint8_t> shade = std::vector<std::uint8_t>(65'536, 9);
  std::vector<MeshVertex> pool = std::vector<MeshVertex>(raster::kClipPoolRecords);

  void Vertex(std::int16_t x, std::int16_t y, std::int16_t z) {
    MeshVertex v{};
    v.x = x;
    v.y = y;
    v.z = z;
    vertices.push_back(v);
  }
  // Draws face (a, b, c); how many faces reached the rasteriser and how many pixels.
  std::pair<std::size_t, int> Draw(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    faces = {{{a, b, c}, 0, 0, 0, 0, 0, 5}};
    const EnvTable env = BuildEnvTable();
    TransformObject({{{{16'384, 0, 0}, {0, 16'384, 0}, {0, 0, 16'384}}}, {0, 0, 0}}, vertices, env,
                    kWindow);
    const Object3D o{vertices, faces};
    std::vector<DepthEntry> list(1);
    // Must follow the transform, whose behind flags and outcodes it reads. The list shrinks to no
    // entries when the face is dropped here, and the drawer then has nothing to do.
    list.resize(BuildDepthList({&o, 1}, list));
    std::fill(frame.begin(), frame.end(), 0);
    RasterTarget target{frame.data(), light.data(), shade.data(),
                        raster::DivisionTable(testing::Divisions().data()), 5};
    raster::ClipVertexPool clipPool(pool.data());
    FaceDrawer drawer(target, clipPool, kWindow);
    const std::size_t drawn = drawer.DrawDepthList(list, {&o, 1});
    int pixels = 0;
    for (const std::uint8_t p : frame) pixels += p != 0;
    return {drawn, pixels};
  }
};

TEST(FaceDrawing, BehindCountsOneAndTwoAreCutAtTheViewersPlaneAndTestedThere) {
  for (const bool two : {false, true}) {
    Camera cam;
    // Z of 0 or more is behind the viewer. Cutting off one corner leaves four points, cutting off
    // two leaves three, so the two rounds cover both shapes.
    cam.Vertex(-60, -40, two ? 30 : -50);
    cam.Vertex(60, -40, 30);
    cam.Vertex(0, 60, -50);
    int drawnWindings = 0;
    for (const auto& [a, b, c] : {std::array<std::uint16_t, 3>{0, 1, 2}, {0, 2, 1}}) {
      const auto [faces, pixels] = cam.Draw(a, b, c);
      EXPECT_EQ(cam.faces[0].behindCount, two ? 2 : 1);
      if (faces == 1) {
        ++drawnWindings;
        EXPECT_GT(pixels, 1'000) << "behind " << (two ? 2 : 1);
      } else {
        EXPECT_EQ(pixels, 0);
      }
    }
    // The facing test after the cut keeps exactly one of the two windings.
    EXPECT_EQ(drawnWindings, 1) << "behind " << (two ? 2 : 1);
  }
}

// The corners share Y = -50, and so do the points made by the cut, which puts the whole remainder
// on one side of the window. The depth list applies its outcode test just to faces with no corner
// behind, so this one has to be dropped later, in the drawer.
TEST(FaceDrawing, BehindCountOneWhollyBelowTheWindowIsNotDrawn) {
  Camera cam;
  cam.Vertex(-10, -50, -20);
  cam.Vertex(10, -50, -20);
  cam.Vertex(0, -50, 20);
  for (const auto& [a, b, c] : {std::array<std::uint16_t, 3>{0, 1, 2}, {0, 2, 1}}) {
    const auto [faces, pixels] = cam.Draw(a, b, c);
    EXPECT_EQ(cam.faces[0].behindCount, 1);
    EXPECT_EQ(faces, 0u);
    EXPECT_EQ(pixels, 0);
  }
}

TEST(FaceDrawing, FacesCrossingTheWindowAreClippedToIt) {
  Camera cam;
  cam.Vertex(-400, 0, -100);
  cam.Vertex(400, -300, -100);
  cam.Vertex(400, 300, -100);
  int drawn = 0;
  for (const auto& [a, b, c] : {std::array<std::uint16_t, 3>{0, 1, 2}, {0, 2, 1}}) {
    const auto [faces, pixels] = cam.Draw(a, b, c);
    // The winding that faces away is not listed, so its clip summary is not looked at.
    if (faces == 0) continue;
    ++drawn;
    EXPECT_NE(cam.faces[0].clipSummary, 0);
    EXPECT_GT(pixels, 20'000);
    for (std::size_t i = 64'000; i < cam.frame.size(); ++i) ASSERT_EQ(cam.frame[i], 0) << i;
  }
  EXPECT_EQ(drawn, 1);
}

}  // namespace
}  // namespace tidemark::scene3d
