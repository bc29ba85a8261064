/*
 * Checks the shape table, triangle fill, posing, clipping and motion against values worked out by
 * hand. A Canvas owns the pixels and lookup tables and hands out a ShapeDrawer that points into
 * them, so a test draws and then reads the pixels back. Face tests pose a shape first, which
 * writes screen coordinates and outcodes into its vertices, and then draw from those. Motion tests
 * set rates and ticks on a Choreography, run ShapeFrame and read the state it leaves. Several
 * helpers refer to their own members, so they have to stay where they were built.
 */
#include "part3/flat_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "part3/shape_choreography.h"

namespace tidemark::part3 {
namespace {

// A canvas of its own: frame, sine, division table and clip pool as the program builds
// them, and a blend table that gives the average of the two indices, so every blend
// shows in the pixel.
struct Canvas {
  Canvas() {
    video::BuildSineTable(std::span<std::int16_t, video::kSineEntries>(sine));
    for (int a = 0; a < 256; ++a) {
      // The average is the same with the two indices swapped, so expected pixels don't depend on
      // which one is the colour: 100 over the ground of 200 gives 150, and 0 gives 100.
      for (int b = 0; b < 256; ++b) blend[a * 256 + b] = static_cast<std::uint8_t>((a + b) / 2);
    }
    // Column 31 is the first one drawn and row 175 the first one left alone; the other two limits
    // keep their defaults.
    window.xMin = 31;
    window.yMax = 175;
  }
  static const std::vector<std::int32_t>& Division() {
    // Built on the first call and then shared, as the table is only read and holds nothing that
    // differs between canvases.
    static const std::vector<std::int32_t> table = [] {
      std::vector<std::int32_t> t(raster::kDivisionEntries);
      raster::BuildDivisionTable(raster::DivisionEntries(t.data(), t.size()));
      return t;
    }();
    return table;
  }
  ShapeDrawer Drawer() {
    // The drawer gets addresses inside this Canvas, so it must not outlive it, and it would still
    // point at the old arrays if the Canvas were copied or moved.
    return ShapeDrawer({.frame = Frame(frame),
                        .window = &window,
                        .sine = sine.data(),
                        .blend = blend.data(),
                        .division = raster::DivisionTable(Division().data()),
                        .clipPool = pool.data()});
  }
  std::uint8_t At(int x, int y) const { return frame[y * 320 + x]; }
  int Covered() const {
    // Looks at 65,536 bytes, not just the 64,000 of the 200 rows, so a stray write below the
    // picture counts too. A blend that gives 200 again would go uncounted, which is why the fills
    // use colours such as 0.
    return static_cast<int>(
        std::count_if(frame.begin(), frame.end(), [](std::uint8_t b) { return b != 200; }));
  }

  std::array<std::uint8_t, 65'536> frame = [] {
    std::array<std::uint8_t, 65'536> f{};
    f.fill(200);
    return f;
  }();
  std::array<std::int16_t, video::kSineEntries> sine{};
  std::array<std::uint8_t, kBlendBytes> blend{};
  std::array<raster::MeshVertex, raster::kClipPoolRecords> pool{};
  raster::ScreenWindow window;
};

// BuildShapes over a plain host buffer standing in for the arena.
struct BuiltShapes {
  // Must be declared before shapes, whose initialiser already fills it. When the outer vector
  // grows, the inner ones are moved and keep their heap storage, so the addresses handed out
  // earlier stay valid.
  std::vector<std::vector<std::uint8_t>> blocks;
  FlatShapes shapes = BuildShapes(ShapeTable(), [this](std::size_t n) {
    blocks.emplace_back(n);
    return blocks.back().data();
  });
};

TEST(ShapeTable, FourShapesAsListedAndEveryOtherEntryEmpty) {
  BuiltShapes built;
  const struct {
    std::size_t vertices, faces;
    std::uint8_t colour;
    ShapeVertex first, last;
  } expected[kShapeEntries] = {{7, 5, 122, {10, -80}, {-7, -80}},
                               {12, 10, 94, {18, -63}, {0, -55}},
                               {},
                               {9, 7, 153, {-9, -1}, {10, -1}},
                               {9, 7, 0, {1, -95}, {-12, -75}},
                               {},
                               {},
                               {},
                               {},
                               {}};
  for (std::size_t k = 0; k < kShapeEntries; ++k) {
    const FlatShape& s = built.shapes[k];
    ASSERT_EQ(s.vertices.size(), expected[k].vertices) << k;
    ASSERT_EQ(s.faces.size(), expected[k].faces) << k;
    // front() and back() on an empty span are undefined, so empty entries stop here, after their
    // sizes have been compared with the zeros of {}.
    if (s.vertices.empty()) continue;
    EXPECT_EQ(s.vertices.front().modelX, expected[k].first.modelX) << k;
    EXPECT_EQ(s.vertices.front().modelY, expected[k].first.modelY) << k;
    EXPECT_EQ(s.vertices.back().modelX, expected[k].last.modelX) << k;
    EXPECT_EQ(s.vertices.back().modelY, expected[k].last.modelY) << k;
    for (const ShapeFace& f : s.faces) {
      EXPECT_EQ(f.colour, expected[k].colour);
      for (std::uint8_t v : f.vertex) EXPECT_LT(v, s.vertices.size());
    }
  }
  const ShapeFace& f = built.shapes[1].faces[9];  // (3, 7, 1)
  EXPECT_EQ(f.vertex, (std::array<std::uint8_t, 3>{3, 7, 1}));
  EXPECT_EQ(built.shapes[3].vertices[4].modelY, -96);
}

TEST(FillBlendTriangle, AFlatTopIsFilledFromTheLeftVertexToTheRightOneDownwards) {
  Canvas c;
  ShapeDrawer d = c.Drawer();
  // Both edges end at column 80 on row 30, ten rows down: the left one starts at 40 and moves 4
  // columns a row, the right one starts at 60 and moves 2. After nine rows that is 40 + 36 = 76
  // and 60 + 18 = 78.
  d.FillBlendTriangle({60, 20}, {80, 30}, {40, 20}, 100);  // top pair given right first
  for (int x = 39; x <= 61; ++x) {
    EXPECT_EQ(c.At(x, 20), x >= 40 && x < 60 ? 150 : 200) << x;
  }
  EXPECT_EQ(c.At(50, 19), 200);
  // Nine rows down the edges stand at 76 and 78, the right one's column left out; the
  // bottom vertex's row is never drawn.
  EXPECT_EQ(c.At(75, 29), 200);
  EXPECT_EQ(c.At(76, 29), 150);
  EXPECT_EQ(c.At(77, 29), 150);
  EXPECT_EQ(c.At(78, 29), 200);
  EXPECT_EQ(c.At(80, 30), 200);
}

TEST(FillBlendTriangle, DegenerateTrianglesDrawNothing) {
  const struct {
    ScreenPoint a, b, c;
  } cases[] = {
      {{40, 50}, {90, 50}, {60, 50}},  // one row
      {{40, 50}, {40, 50}, {60, 90}},  // the top two coincide
      {{60, 90}, {40, 50}, {40, 50}},  // the same, given in another order
  };
  for (const auto& t : cases) {
    // A fresh canvas for each case, so a pixel drawn by one can't be counted against the next.
    Canvas c;
    c.Drawer().FillBlendTriangle(t.a, t.b, t.c, 0);
    EXPECT_EQ(c.Covered(), 0);
  }
}

TEST(FillBlendTriangle, EveryCoveredPixelIsBlendedOncePerFill) {
  Canvas c;
  ShapeDrawer d = c.Drawer();
  d.FillBlendTriangle({100, 10}, {60, 60}, {140, 90}, 0);
  const int covered = c.Covered();
  EXPECT_GT(covered, 1500);
  // Colour 0 halves the pixel, so one blend leaves 100 and two leave 50. Reading 100 here shows
  // the first fill touched this pixel once, and the 50 below shows the second fill did the same.
  EXPECT_EQ(c.At(100, 50), 100);
  d.FillBlendTriangle({100, 10}, {60, 60}, {140, 90}, 0);
  EXPECT_EQ(c.Covered(), covered);
  EXPECT_EQ(c.At(100, 50), 50);
}

// A one-face shape with its corners given in screen coordinates at spin 0, natural size.
struct OneFace {
  // shape views vertices and face in this same object, so a copied OneFace would still pose and
  // draw the corners of the one it was copied from.
  explicit OneFace(std::array<ShapeVertex, 3> corners) : vertices(corners) {
    face.vertex = {0, 1, 2};
    face.colour = 0;
    shape = {vertices, std::span<ShapeFace>(&face, 1)};
  }
  // Reads screenX and screenY as the wanted position, then PoseCopy overwrites them with the
  // result and sets the outcodes. Call it once, before DrawShape.
  void Pose(ShapeDrawer& d) {
    ShapeMotion m;
    // With spin 0 the cosine is 15,741, so the model is shrunk by that: undo it.
    for (ShapeVertex& v : vertices) {
      // Right of the centre, rounding up here makes up for the downward cut in PoseCopy: 300 lies
      // 140 out, becomes 146, and 15741 * 146 >> 14 is 140 again.
      v.modelX = static_cast<std::int16_t>(((v.screenX - 160) * 16384 + 15740) / 15741);
      v.modelY = static_cast<std::int16_t>(((v.screenY - 100) * 16384 + 15740) / 15741);
    }
    d.PoseCopy(shape, m, {0, 0});
  }
  std::array<ShapeVertex, 3> vertices;
  ShapeFace face;
  FlatShape shape;
};

TEST(DrawShape, AFaceStraddlingTheWindowIsClippedToItAndOneWhollyLeftIsSkipped) {
  Canvas c;
  ShapeDrawer d = c.Drawer();
  OneFace straddling(
      {ShapeVertex{0, 0, 10, 100}, ShapeVertex{0, 0, 300, 100}, ShapeVertex{0, 0, 250, 240}});
  straddling.Pose(d);
  ASSERT_EQ(straddling.vertices[0].outcode, raster::kOutLeft);
  ASSERT_EQ(straddling.vertices[2].outcode, raster::kOutBelow);
  d.DrawShape(straddling.shape);
  EXPECT_GT(c.Covered(), 5000);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // The face reaches past the window on the left and below, so these pixels would change if
      // clipping let anything through. The two checks after the loop show that the window's own
      // edge, column 31 and row 174, is still filled.
      if (x < 31 || y >= 175) {
        ASSERT_EQ(c.At(x, y), 200) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(c.At(31, 101), 100);
  EXPECT_EQ(c.At(250, 174), 100);

  Canvas left;
  ShapeDrawer dl = left.Drawer();
  // The three corners lie left of column 31, so no part of the face can reach the window.
  OneFace outside(
      {ShapeVertex{0, 0, 5, 10}, ShapeVertex{0, 0, 20, 100}, ShapeVertex{0, 0, 1, 150}});
  outside.Pose(dl);
  dl.DrawShape(outside.shape);
  EXPECT_EQ(left.Covered(), 0);
}

TEST(DrawShape, AFaceWithOneVertexLeftAndOneRightIsClippedNotRejected) {
  Canvas c;
  ShapeDrawer d = c.Drawer();
  OneFace wide({ShapeVertex{0, 0, 0, 50}, ShapeVertex{0, 0, 400, 60}, ShapeVertex{0, 0, 200, 80}});
  wide.Pose(d);
  // One corner is out on the left and the other on the right, so they share no outcode bit.
  // Dropping a face because its corners' codes are merely non-zero would lose this one, although
  // it crosses the whole window.
  ASSERT_EQ(wide.vertices[0].outcode | wide.vertices[1].outcode,
            raster::kOutLeft | raster::kOutRight);
  d.DrawShape(wide.shape);
  EXPECT_GT(c.Covered(), 1000);
  EXPECT_NE(c.At(200, 70), 200);
}

TEST(PoseCopy, PulseTwentyFourMakesCopiesHalfAsLargeAgainAndHalfAsFarAgain) {
  Canvas c;
  ShapeDrawer d = c.Drawer();
  BuiltShapes built;
  FlatShape& shape = built.shapes[0];
  ShapeMotion m = InitialMotion()[0];
  m.spin = 0x1230000;  // some turn, the same for both sizes
  const ShapeCentre centre{20, -10};
  // Returns a copy of the vertices because the next pose writes over them in place; a view would
  // make natural and pulsed the same data.
  const auto pose = [&](std::int16_t size) {
    m.pulseSize = size;
    d.PoseCopy(shape, m, centre);
    return std::vector<ShapeVertex>(shape.vertices.begin(), shape.vertices.end());
  };
  const std::vector<ShapeVertex> natural = pose(16);
  const std::vector<ShapeVertex> pulsed = pose(24);
  // A centre is an offset from the window's middle at 160, 100. Orbit and outline are both
  // measured from there, so a size of 24 / 16 = 1.5 has to stretch the two alike.
  const int cx = 160 + centre.x;
  const int cy = 100 + centre.y;
  for (std::size_t i = 0; i < natural.size(); ++i) {
    // Each product is cut separately, so a coordinate may be off by two.
    EXPECT_NEAR(pulsed[i].screenX - cx, 1.5 * (natural[i].screenX - cx), 2.0) << i;
    EXPECT_NEAR(pulsed[i].screenY - cy, 1.5 * (natural[i].screenY - cy), 2.0) << i;
  }
}

// The copy's pose at whole quarter turns, where one of sine and cosine is 0 and the other
// the table's full 15,741: each vertex turned exactly, every product cut on its own
// (t(v) = 15741 * v >> 14 rounds towards minus infinity), the window's centre 160, 100.
TEST(PoseCopy, QuarterTurnsTurnEveryVertexExactly) {
  Canvas c;
  ShapeDrawer d = c.Drawer();
  std::vector<ShapeVertex> vertices(3);
  vertices[0].modelX = 100;
  vertices[1].modelY = 100;
  vertices[2].modelX = -70;
  vertices[2].modelY = 50;
  FlatShape shape{vertices, {}};
  struct Case {
    std::uint32_t spin;
    std::int16_t orbit;
    ShapeCentre centre;
    std::array<std::array<int, 2>, 3> screen;
  };
  // The cut shows in the signs: t(100) is 96 but t(-100) is -97, so half a turn puts the first
  // vertex at 160 - 97 = 63. After a quarter turn it is at 100 - 96 = 4, as there the product is
  // cut before it is subtracted.
  const Case cases[] = {
      {0x000000, 0, {0, 0}, {{{256, 100}, {160, 196}, {92, 148}}}},
      {0x800000, 0, {0, 0}, {{{160, 4}, {256, 100}, {208, 168}}}},
      {0x1000000, 0, {0, 0}, {{{63, 100}, {160, 3}, {227, 51}}}},
      {0x1800000, 0, {0, 0}, {{{160, 197}, {63, 100}, {111, 33}}}},
      {0x2000000, 0, {0, 0}, {{{256, 100}, {160, 196}, {92, 148}}}},  // a full turn
      // On its orbit: a quarter turn puts the copy t(100) = 96 right of the centre.
      {0x800000, 100, {5, -7}, {{{261, -3}, {357, 93}, {309, 161}}}},
  };
  for (const Case& k : cases) {
    ShapeMotion m;
    m.spin = k.spin;
    m.orbitX = m.orbitY = k.orbit;
    // The vertices are not reset between cases, so this also relies on PoseCopy leaving the model
    // coordinates alone and working out each pose afresh from them.
    d.PoseCopy(shape, m, k.centre);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(vertices[i].screenX, k.screen[i][0]) << "spin " << k.spin << ", vertex " << i;
      EXPECT_EQ(vertices[i].screenY, k.screen[i][1]) << "spin " << k.spin << ", vertex " << i;
    }
  }
}

struct Choreography {
  Canvas canvas;
  ShapeDrawer drawer = canvas.Drawer();
  BuiltShapes built;
  std::array<std::int16_t, kMovingShapes> rates{};
  // Declared last because it is built from shapes and rates. It works on rates itself, not on a
  // copy: tests set rates after construction and read the zero of a finished pulse back from it.
  ShapeChoreography c{built.shapes, rates};
};

TEST(ShapeFrame, AnglesAndRunningPulsesAdvanceByTheTicksSinceTheLastFrame) {
  Choreography f;
  f.c.LastTick = 100;
  // With three ticks gone, rate 1 takes the size from 16 to 19 and rate -1 takes it to 13.
  f.rates = {1, 1, 0, -1, -1};
  f.c.ShapeFrame(103, f.drawer);
  EXPECT_EQ(f.c.LastTick, 103u);
  EXPECT_EQ(f.c.motion[0].pathAngleX, 3u * 0x10000);
  EXPECT_EQ(f.c.motion[3].pathAngleY, 3u * 0xF000);
  EXPECT_EQ(f.c.motion[1].spin, 3u * 0x30000) << "the copies' turns are put back";
  EXPECT_EQ(f.c.motion[0].pulseSize, 19);
  EXPECT_EQ(f.c.motion[4].pulseSize, 13);
  EXPECT_GT(f.canvas.Covered(), 0);
}

TEST(ShapeFrame, PulsesSnapBackAtTheirLimitsAlsoAfterLargeDeltas) {
  const struct {
    std::int16_t rate;
    std::int16_t size;
    std::uint32_t delta;
    std::int16_t after;
    std::int16_t rateAfter;
  } cases[] = {
      {1, 16, 15, 31, 1},        {1, 16, 16, 16, 0},  {1, 16, 500, 16, 0},
      {1, 16, 40'000, 16, 0},  // wraps below zero in 16 bits: snaps back all the same
      {1, 16, 65'520, 16, 0},  // wraps to exactly 0
      {-1, 16, 10, 6, -1},       {-1, 16, 11, 16, 0}, {-1, 16, 3'000'000'000u, 16, 0},
      {0, 16, 1'000'000, 16, 0},
  };
  for (const auto& t : cases) {
    Choreography f;
    f.c.motion[0].pulseSize = t.size;
    f.rates[0] = t.rate;
    f.c.ShapeFrame(t.delta, f.drawer);
    EXPECT_EQ(f.c.motion[0].pulseSize, t.after) << t.rate << " x " << t.delta;
    EXPECT_EQ(f.rates[0], t.rateAfter) << t.rate << " x " << t.delta;
  }
}

TEST(ShapeFrame, PairedShapesStayPointSymmetric) {
  Choreography f;
  for (std::uint32_t tick = 7; tick < 2000; tick += 37) {
    f.c.ShapeFrame(tick, f.drawer);
    const ShapeCentre a = f.drawer.PlaceShape(f.c.motion[0]);
    const ShapeCentre b = f.drawer.PlaceShape(f.c.motion[1]);
    // The sum may miss by one because cutting downwards treats a value and its negative
    // differently, as 96 and -97 do. The second pair mirrors about (15, -10), hence the sums 30
    // and -20.
    EXPECT_LE(std::abs(a.x + b.x), 1);
    EXPECT_LE(std::abs(a.y + b.y), 1);
    const ShapeCentre p = f.drawer.PlaceShape(f.c.motion[3]);
    const ShapeCentre q = f.drawer.PlaceShape(f.c.motion[4]);
    EXPECT_LE(std::abs(p.x + q.x - 30), 1);
    EXPECT_LE(std::abs(p.y + q.y + 20), 1);
  }
}

}  // namespace
}  // namespace tidemark::part3
