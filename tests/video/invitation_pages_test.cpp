#include "video/invitation_pages.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/assets.h"
#include "raster/light_map.h"

namespace tidemark::video {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A light map whose every entry tells where it was read (levels 1 to 30 only), and a
// shade table that gives back the level, so the output shows the look-up.
struct LightFixture {
  Bytes heights = Bytes(kWorkImageBytes, 100);
  Bytes colours = Bytes(65'536, 7);
  Bytes lightMap = Bytes(raster::kLightMapBytes);
  Bytes shade = Bytes(kShadeBytes);
  Bytes out = Bytes(kWorkImageBytes, 0xEE);
  std::optional<LightForm> path;
  std::optional<raster::RoundLightMap> round;

  LightFixture() {
    for (std::size_t i = 0; i < lightMap.size(); ++i)
      lightMap[i] = static_cast<std::uint8_t>(1 + (i * 7 + i / 256) % 30);
    for (std::size_t i = 0; i < shade.size(); ++i) shade[i] = static_cast<std::uint8_t>(i >> 8);
  }
  // The program's own light map, with its round model.
  void UseTheLightMap() {
    raster::BuildLightMap(std::span<std::uint8_t, raster::kLightMapBytes>(lightMap));
    round =
        raster::RoundLightMap::Of(std::span<const std::uint8_t, raster::kLightMapBytes>(lightMap));
    ASSERT_TRUE(round.has_value());
  }
  // On `path`, or on the path LightPage chooses when there is none.
  void Light(std::int16_t lx, std::int16_t ly) {
    const PageLighting lighting{heights.data(),
                                colours.data(),
                                std::span<const std::uint8_t, raster::kLightMapBytes>(lightMap),
                                std::span<const std::uint8_t, kShadeBytes>(shade),
                                out.data(),
                                round ? &*round : nullptr};
    if (path) {
      LightPage(lighting, lx, ly, *path);
    } else {
      LightPage(lighting, lx, ly);
    }
  }
  std::uint8_t Level(int u, int v) const { return lightMap[static_cast<std::size_t>(v * 256 + u)]; }
  std::uint8_t Out(int x, int y) const { return out[static_cast<std::size_t>(y * 320 + x)]; }
  std::uint8_t& Height(int x, int y) { return heights[static_cast<std::size_t>(y * 320 + x)]; }
};

// Every form the processor runs, and LightPage's own choice: each must give the same
// result.
std::string PathName(const std::optional<LightForm>& path) {
  return path ? "form " + std::string(forms::NameOf(kLightForms, *path)) : "LightPage's choice";
}

std::vector<std::optional<LightForm>> Paths() {
  std::vector<std::optional<LightForm>> paths = {std::nullopt};
  for (const LightForm form : forms::Runnable<LightForm>(kLightForms)) paths.push_back(form);
  return paths;
}

TEST(LightPage, AFlatRegionIsAPlainSpotlight) {
  // In the map; left of the map; the last pixel pair (97 + 159 = 256) and more past its last
  // column; above and below its rows.
  const auto wrapped = [](int c) { return c < 0 || c > 255 ? 0 : c; };
  for (const auto& path : Paths()) {
    SCOPED_TRACE(PathName(path));
    for (const auto& [lx, ly] : {std::pair{20, 50}, {97, 60}, {120, 200}, {-8, -30}}) {
      LightFixture f;
      f.path = path;
      f.Light(static_cast<std::int16_t>(lx), static_cast<std::int16_t>(ly));
      for (int y = 1; y < 199; ++y) {
        for (int x = 0; x < 320; ++x) {
          ASSERT_EQ(f.Out(x, y), f.Level(wrapped(lx + x / 2), wrapped(ly + (y + 1) / 2)))
              << x << "," << y << " at " << lx << "," << ly;
        }
      }
      // Rows 0 and 199 repeat the levels of rows 1 and 198.
      for (int x = 0; x < 320; ++x) {
        EXPECT_EQ(f.Out(x, 0), f.Out(x, 1));
        EXPECT_EQ(f.Out(x, 199), f.Out(x, 198));
      }
      EXPECT_EQ(f.out[64'000], 0xEE) << "wrote past the image";
    }
  }
}

TEST(LightPage, CoordinatesOutsideTheMapReadItsFirstColumnOrRow) {
  for (const auto& path : Paths()) {
    SCOPED_TRACE(PathName(path));
    LightFixture f;
    f.path = path;
    f.Light(-8, 41);  // the least LightX: the first 16 columns fall left of the map
    for (int x = 0; x < 16; ++x) EXPECT_EQ(f.Out(x, 100), f.Level(0, 41 + 50)) << x;
    EXPECT_EQ(f.Out(16, 100), f.Level(0, 91));
    EXPECT_EQ(f.Out(18, 100), f.Level(1, 91));

    // Right neighbour 255 below the left one: gx = -255 pushes u past 255, to column 0.
    LightFixture g;
    g.path = path;
    g.Height(99, 60) = 255;
    g.Height(101, 60) = 0;
    g.Light(10, 60);
    EXPECT_EQ(g.Out(100, 60), g.Level(0, 60 + 30 - 0));
    // A rise of 128 from left to right moves the look-up 128 columns back.
    LightFixture h;
    h.path = path;
    h.Height(199, 60) = 0;
    h.Height(201, 60) = 128;
    h.Light(100, 60);
    EXPECT_EQ(h.Out(200, 60), h.Level(100 + 100 - 128, 90));
    // Below minus above past 255 in v: row 0 of the map.
    h.Height(50, 129) = 0;
    h.Height(50, 131) = 200;  // v = 98 + 65 - 200 < 0
    h.Light(0, 98);
    EXPECT_EQ(h.Out(50, 130), h.Level(25, 0));
  }
}

// The two passes as written: the light levels of rows 1 to 198, then the shade of every
// pixel (rows 0 and 199 filled from rows 1 and 198 first, as LightPage chooses).
Bytes TwoPasses(const LightFixture& f, int lx, int ly) {
  Bytes d(64'000, 0);
  for (int r = 1; r <= 198; ++r) {
    for (int x = 0; x < 320; ++x) {
      const int p = r * 320 + x;
      int u = lx + (x >> 1) - (f.heights[p + 1] - f.heights[p - 1]);
      if (u < 0 || u > 255) u = 0;
      int v = ly + ((r + 1) >> 1) - (f.heights[p + 320] - f.heights[p - 320]);
      if (v < 0 || v > 255) v = 0;
      d[p] = f.lightMap[v * 256 + u];
    }
  }
  std::copy(d.begin() + 320, d.begin() + 640, d.begin());
  std::copy(d.begin() + 198 * 320, d.begin() + 199 * 320, d.begin() + 199 * 320);
  for (int p = 0; p < 64'000; ++p) d[p] = f.shade[d[p] * 256 + f.colours[p]];
  return d;
}

// Random heights and colours, so that most chunks read many light-map rows.
void Randomise(LightFixture& f, std::mt19937& random) {
  for (auto& h : f.heights) h = static_cast<std::uint8_t>(random());
  for (auto& c : f.colours) c = static_cast<std::uint8_t>(random());
  for (auto& s : f.shade) s = static_cast<std::uint8_t>(random());
}

// A page prepared as the program prepares it, and a shade table whose every entry is its
// own, so that both the level and the colour show in the result.
void Prepare(LightFixture& f, std::size_t page) {
  ASSERT_TRUE(
      PreparePage(LocateRecord(data::kPicturePack, page), FrameBytes(f.colours), Image(f.heights))
          .complete);
  for (std::size_t i = 0; i < f.shade.size(); ++i) {
    f.shade[i] = static_cast<std::uint8_t>(i + (i >> 8) * 37);
  }
}

// Light positions over the whole range the show uses, and past it, where flat rows fall
// outside the map.
constexpr std::pair<int, int> kPositions[] = {
    {-8, 41}, {110, 98}, {50, 70}, {30, 200}, {-100, -60}};

// Each case on every path, with a foreign light map (looked up) and with the program's own
// (computed from its round model on the AVX-512 path).
void ForEachPathAndMap(const std::function<void(LightFixture&)>& check) {
  for (const auto& path : Paths()) {
    for (const bool own : {false, true}) {
      SCOPED_TRACE(PathName(path) + (own ? ", the program's light map" : ", a foreign light map"));
      LightFixture f;
      f.path = path;
      if (own) f.UseTheLightMap();
      check(f);
    }
  }
}

TEST(LightPage, MatchesTheTwoPassesOnRandomPages) {
  ForEachPathAndMap([](LightFixture& f) {
    std::mt19937 random(7);
    for (const auto& [lx, ly] : {std::pair{-8, 41}, {107, 98}, {50, 70}, {0, 0}}) {
      Randomise(f, random);
      f.Light(static_cast<std::int16_t>(lx), static_cast<std::int16_t>(ly));
      EXPECT_TRUE(std::equal(f.out.begin(), f.out.begin() + 64'000, TwoPasses(f, lx, ly).begin()))
          << lx << "," << ly;
    }
  });
}

TEST(LightPage, MatchesTheTwoPassesOnPreparedPages) {
  ForEachPathAndMap([](LightFixture& f) {
    for (std::size_t page = 0; page < kPageCount; ++page) {
      Prepare(f, page);
      const auto [lx, ly] = kPositions[page % std::size(kPositions)];
      f.Light(static_cast<std::int16_t>(lx), static_cast<std::int16_t>(ly));
      EXPECT_TRUE(std::equal(f.out.begin(), f.out.begin() + 64'000, TwoPasses(f, lx, ly).begin()))
          << "page " << page;
    }
  });
}

TEST(PictureStore, APageBroughtBackIsThePagePrepared) {
  Bytes frame(65'536), work0(kWorkImageBytes), entry;
  PictureStore store;
  const auto record = LocateRecord(data::kPicturePack, 3);
  ASSERT_TRUE(PreparePage(record, FrameBytes(frame), Image(work0)).complete);
  const Bytes colours(frame.begin(), frame.begin() + 64'000);
  const Bytes heights(work0.begin(), work0.begin() + 64'000);
  // The height map is the heights of the colours, smoothed once.
  Bytes expected(kWorkImageBytes, 0);
  for (int p = 0; p < 64'000; ++p) expected[p] = frame[kHeightTableOffset + frame[p]];
  Smooth(expected.data(), 320, 200, 2, 1, 9);
  EXPECT_TRUE(std::equal(heights.begin(), heights.end(), expected.begin()));

  entry.resize(PictureStore::EntryBytes(record));
  store.Keep(3, 0x200000, entry.data(), Image(work0), record);
  EXPECT_EQ(store.entry(3).address, 0x200000u);
  EXPECT_EQ(store.entry(3).recordSize, record.size());
  std::fill(frame.begin(), frame.end(), 0);
  std::fill(work0.begin(), work0.end(), 0);
  ASSERT_TRUE(store.Bring(entry.data(), 3, FrameBytes(frame), Image(work0)).complete);
  EXPECT_TRUE(std::equal(colours.begin(), colours.end(), frame.begin()));
  EXPECT_TRUE(std::equal(heights.begin(), heights.end(), work0.begin()));
}

}  // namespace
}  // namespace tidemark::video
