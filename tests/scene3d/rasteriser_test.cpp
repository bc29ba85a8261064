#include "scene3d/rasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/assets.h"
#include "raster/light_map.h"
#include "raster/round_light_map.h"
#include "scene3d/camera_path.h"
#include "scene3d/depth_sort.h"
#include "scene3d/face_drawing.h"
#include "scene3d/object_loader.h"
#include "scene3d/transform.h"
#include "tests/scene3d/test_tables.h"

namespace tidemark::scene3d {
namespace {

constexpr std::uint8_t kUnwritten = 0xEE;

// The texel of (U, V) is U, and the shade table passes texels through, so a pixel shows
// the texture's U coordinate there.
struct Canvas {
  std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(65'536, kUnwritten);
  std::vector<std::uint8_t> texture = std::vector<std::uint8_t>(65'536);
  std::vector<std::uint8_t> shade = std::vector<std::uint8_t>(65'536);
  RasterTarget target{frame.data(), texture.data(), shade.data(),
                      raster::DivisionTable(testing::Divisions().data()), 7};
  Canvas() {
    for (std::size_t i = 0; i < texture.size(); ++i)
      texture[i] = static_cast<std::uint8_t>(i & 0xFF);
    for (std::size_t i = 0; i < shade.size(); ++i) shade[i] = static_cast<std::uint8_t>(i >> 8);
  }
  int at(int x, int y) const { return frame[static_cast<std::size_t>(y * 320 + x)]; }
  int written() const {
    int n = 0;
    for (const std::uint8_t p : frame) n += p != kUnwritten;
    return n;
  }
};

MeshVertex P(std::int32_t x, std::int32_t y, std::uint16_t u = 0, std::uint16_t v = 0) {
  MeshVertex m{};
  m.screenX = x;
  m.screenY = y;
  m.u = u;
  m.v = v;
  return m;
}

TEST(Rasteriser, ThreeVerticesOnOneRowDrawNothing) {
  Canvas c;
  DrawTriangle(c.target, P(10, 50), P(200, 50), P(90, 50));
  DrawTriangle(c.target, P(10, 50), P(10, 50), P(10, 90));  // no width either
  EXPECT_EQ(c.written(), 0);
}

TEST(Rasteriser, FlatTopStartsWithTheSecondHalfFromTheLeftVertex) {
  Canvas c;
  // Given right vertex first: the sort puts the left one of the two top vertices first.
  DrawTriangle(c.target, P(20, 10, 200), P(10, 10, 100), P(10, 20, 100));
  // Rows 10 to 19; the right edge starts half a pixel in, one pixel less each row.
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      const bool inside = y >= 10 && y < 20 && x >= 10 && x < 30 - y;
      EXPECT_EQ(c.at(x, y) != kUnwritten, inside) << x << "," << y;
    }
  }
  EXPECT_EQ(c.written(), 55);
  // u starts at the left vertex's 100 and climbs along the top row.
  EXPECT_EQ(c.at(10, 10), 100);
  EXPECT_GT(c.at(19, 10), 180);
}

TEST(Rasteriser, BottomRowAndRightEdgeStayOutside) {
  Canvas c;
  // A square as two triangles sharing the diagonal.
  DrawTriangle(c.target, P(100, 100), P(140, 100), P(100, 140));
  DrawTriangle(c.target, P(140, 100), P(140, 140), P(100, 140));
  for (int x = 95; x < 145; ++x) EXPECT_EQ(c.at(x, 140), kUnwritten) << x;
  for (int y = 95; y < 145; ++y) {
    EXPECT_EQ(c.at(140, y), kUnwritten) << y;
    EXPECT_EQ(c.at(99, y), kUnwritten) << y;
  }
  int inside = 0;
  for (int y = 100; y < 140; ++y) {
    for (int x = 100; x < 140; ++x) inside += c.at(x, y) != kUnwritten;
  }
  EXPECT_EQ(inside, c.written());
  EXPECT_GE(inside, 40 * 40 - 40);  // at most the diagonal left open
}

TEST(Rasteriser, GeneralTriangleFillsBetweenItsEdgesOnly) {
  Canvas c;
  DrawTriangle(c.target, P(160, 0, 0), P(319, 120, 255), P(0, 199, 255));
  // Rows 0 to 198; nothing outside the triangle's bounding rows or columns.
  for (int x = 0; x < 320; ++x) EXPECT_EQ(c.at(x, 199), kUnwritten);
  EXPECT_NE(c.at(160, 1), kUnwritten);
  EXPECT_NE(c.at(160, 120), kUnwritten);
  EXPECT_EQ(c.at(5, 10), kUnwritten);
  EXPECT_EQ(c.at(315, 190), kUnwritten);
  for (std::size_t i = 64'000; i < c.frame.size(); ++i) ASSERT_EQ(c.frame[i], kUnwritten) << i;
}

TEST(RecentShadeColumns, EachColourGetsItsOwnLevelsAsSlotsAreReused) {
  std::vector<std::uint8_t> shade(65'536), other(65'536);
  for (std::size_t i = 0; i < shade.size(); ++i) {
    shade[i] = static_cast<std::uint8_t>(i * 31 + (i >> 8));
    other[i] = static_cast<std::uint8_t>(~shade[i]);
  }
  RecentShadeColumns columns;
  // More colours than slots, asked for in turn and again, then another table.
  for (int round = 0; round < 3; ++round) {
    for (const std::uint8_t colour : {182, 89, 0, 255, 7, 182}) {
      const std::vector<std::uint8_t>& table = round == 2 ? other : shade;
      const std::uint8_t* column = columns.For(table.data(), colour);
      for (std::size_t level = 0; level < 256; ++level)
        ASSERT_EQ(column[level], table[level * 256 + colour]) << int{colour} << " " << level;
    }
  }
}

// The fast span fills against the pixel-by-pixel one, over three textures: the light map
// (round, levels 1 to 30), a round map whose levels lie in both halves of a column, and a
// pattern of every byte value, which has no round model (so kRound fills it as kChunked).
struct Texture {
  const char* name;
  std::vector<std::uint8_t> texels = std::vector<std::uint8_t>(raster::kLightMapBytes);
  std::optional<raster::RoundLightMap> round;
};

std::vector<Texture> Textures() {
  std::vector<Texture> textures(3);
  textures[0].name = "light map";
  raster::BuildLightMap(std::span<std::uint8_t, raster::kLightMapBytes>(textures[0].texels));
  textures[1].name = "rings";
  textures[2].name = "pattern";
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) {
      const auto i = static_cast<std::size_t>(v * 256 + u);
      const std::uint32_t d = raster::RoundLightMap::SquaredDistance(static_cast<std::uint8_t>(u),
                                                                     static_cast<std::uint8_t>(v));
      textures[1].texels[i] =
          static_cast<std::uint8_t>(100 + 37 * std::min<std::uint32_t>(20, d >> 25));
      textures[2].texels[i] = static_cast<std::uint8_t>(u * 37 + v * 101);
    }
  }
  for (Texture& t : textures)
    t.round =
        raster::RoundLightMap::Of(std::span<const std::uint8_t, raster::kLightMapBytes>(t.texels));
  return textures;
}

// The fills this processor runs besides the plain one.
std::vector<SpanFill> FastFills() {
  std::vector<SpanFill> fills = forms::Runnable<SpanFill>(kSpanFills);
  fills.erase(fills.begin());
  return fills;
}

// Every level of every colour a different byte, so a wrong column or level shows.
std::vector<std::uint8_t> DistinctShades() {
  std::vector<std::uint8_t> shade(65'536);
  for (std::size_t i = 0; i < shade.size(); ++i)
    shade[i] = static_cast<std::uint8_t>((i >> 8) * 7 + (i & 0xFF) * 3);
  return shade;
}

class SpanFills : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FastFills().empty()) GTEST_SKIP() << "no vector forms on this processor";
  }
  const std::vector<Texture> textures = Textures();
  const std::vector<std::uint8_t> shade = DistinctShades();
};

TEST_F(SpanFills, TheTexturesAreModelledAsMeant) {
  EXPECT_TRUE(textures[0].round.has_value());
  EXPECT_TRUE(textures[1].round.has_value());
  EXPECT_FALSE(textures[2].round.has_value());
}

// Whole part-1 frames of the built-in object along the flight: close-ups, clipped faces,
// rows of every length.
TEST_F(SpanFills, WholeFramesAlongTheFlightAreTheSame) {
  std::string problem;
  BuiltMesh mesh =
      *ParseObject(ObjectTableEntries(data::kObjectTable)[0], testing::Sine(), problem);
  const Object3D o{mesh.vertices, mesh.faces};
  std::vector<DepthEntry> list(mesh.faces.size()), buckets(kBuckets * kBucketEntries);
  std::vector<MeshVertex> pool(raster::kClipPoolRecords);
  const EnvTable env = BuildEnvTable();
  const raster::ScreenWindow window;
  const auto frame = [&](std::uint32_t tick, const Texture& texture, SpanFill fill) {
    PoseState pose;
    EvaluatePath(CameraPath(), 1, 1'101, tick, pose);
    TransformScene(pose, testing::Sine(), {&o, 1}, env, window);
    const auto sorted = SortedFaces({&o, 1}, list, buckets);
    std::vector<std::uint8_t> pixels(65'536);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 251);
    RasterTarget target{pixels.data(),
                        texture.texels.data(),
                        shade.data(),
                        raster::DivisionTable(testing::Divisions().data()),
                        0,
                        fill};
    target.round = texture.round ? &*texture.round : nullptr;
    raster::ClipVertexPool clip(pool.data());
    FaceDrawer(target, clip, window).DrawDepthList(sorted, {&o, 1});
    return pixels;
  };
  for (const Texture& texture : textures) {
    for (std::uint32_t tick = 0; tick < 1'101; tick += 50) {
      const auto plain = frame(tick, texture, SpanFill::kPixelByPixel);
      for (const SpanFill fill : FastFills()) {
        ASSERT_EQ(std::memcmp(plain.data(), frame(tick, texture, fill).data(), plain.size()), 0)
            << "tick " << tick << ", " << texture.name << ", fill " << static_cast<int>(fill);
      }
    }
  }
}

// A fan of triangles whose rows end at every position within a word or a vector and pair
// rows of every two neighbouring lengths, with texture coordinates that wrap along rows and
// edges, at the screen's right edge too.
TEST_F(SpanFills, RowsEndingAnywhereAreTheSame) {
  std::vector<std::array<MeshVertex, 3>> triangles;
  for (int i = 0; i < 40; ++i) {
    triangles.push_back({P(3 * i, 2 * i, static_cast<std::uint16_t>(7 * i), 250),
                         P(320 - i, 5 + 4 * i, 255, static_cast<std::uint16_t>(6 * i)),
                         P(i % 9, 199 - i, 0, static_cast<std::uint16_t>(255 - i))});
  }
  // Rows one pixel longer each, from 1 to 150 pixels.
  for (int i = 0; i < 4; ++i) {
    triangles.push_back({P(10 + i, 20, static_cast<std::uint16_t>(60 * i), 0),
                         P(10 + i, 170, 255, static_cast<std::uint16_t>(255 - 50 * i)),
                         P(160 + i, 170, static_cast<std::uint16_t>(200 - 40 * i), 255)});
  }
  for (const Texture& texture : textures) {
    for (const SpanFill fill : FastFills()) {
      Canvas plain, fast;
      plain.target.texture = fast.target.texture = texture.texels.data();
      plain.target.shade = fast.target.shade = shade.data();
      plain.target.fill = SpanFill::kPixelByPixel;
      fast.target.fill = fill;
      fast.target.round = texture.round ? &*texture.round : nullptr;
      for (std::size_t i = 0; i < triangles.size(); ++i) {
        const auto& [a, b, c] = triangles[i];
        DrawTriangle(plain.target, a, b, c);
        DrawTriangle(fast.target, a, b, c);
        ASSERT_EQ(plain.frame, fast.frame)
            << "triangle " << i << ", " << texture.name << ", fill " << static_cast<int>(fill);
      }
    }
  }
}

}  // namespace
}  // namespace tidemark::scene3d
