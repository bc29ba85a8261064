#include "video/image_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "tests/support/finishes_within.h"

namespace tidemark::video {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct TestImage {
  Bytes bytes = Bytes(kWorkImageBytes, 0);
  Image image() { return Image(bytes.data(), kWorkImageBytes); }
  std::uint8_t& at(int x, int y) { return bytes[static_cast<std::size_t>(y * 320 + x)]; }
  int Count(std::uint8_t value) const {
    return static_cast<int>(std::count(bytes.begin(), bytes.begin() + 64'000, value));
  }
};

TEST(ImageRandom, StepsFromTheSeedAndStaysInItsRange) {
  ImageRandom random;
  EXPECT_EQ(random(0, 0), 0);  // an empty range still advances the state
  EXPECT_EQ(random.state, 0x346B);
  // 0x346B + 0x9248 = 0xC6B3, rotated right by 3: 0x78D6; 100 x 0x78D6 >> 16 = 47.
  EXPECT_EQ(random(0, 100), 47);
  EXPECT_EQ(random.state, 0x78D6);
  // 0x78D6 + 0x9248 wraps to 0x0B1E, rotated: 0xC163; 100 x 0xC163 >> 16 = 75.
  EXPECT_EQ(random(10, 110), 85);
  EXPECT_EQ(random.state, 0xC163);
  for (int i = 0; i < 1000; ++i) {
    const std::uint16_t v = random(5, 9);
    EXPECT_GE(v, 5);
    EXPECT_LT(v, 9);
  }
}

TEST(Clear, ZeroesAllButTheLastFourBytes) {
  TestImage t;
  std::fill(t.bytes.begin(), t.bytes.end(), std::uint8_t{7});
  Clear(t.image());
  EXPECT_TRUE(
      std::all_of(t.bytes.begin(), t.bytes.begin() + 65'532, [](auto v) { return v == 0; }));
  EXPECT_EQ(t.bytes[65'532], 7);
  EXPECT_EQ(t.bytes[65'535], 7);
}

TEST(Grow, WrapsRoundEveryEdgeAndKeepsNonZeroNeighbours) {
  TestImage t;
  t.at(0, 0) = 10;
  t.at(1, 0) = 3;
  Grow(t.bytes.data(), 320, 200, 10, 8);
  for (const auto& [x, y] :
       {std::pair{319, 199}, {0, 199}, {1, 199}, {319, 0}, {319, 1}, {0, 1}, {1, 1}}) {
    EXPECT_EQ(t.at(x, y), 8) << x << "," << y;
  }
  EXPECT_EQ(t.at(1, 0), 3);
  EXPECT_EQ(t.at(0, 0), 10);
  EXPECT_EQ(t.Count(8), 7);
}

TEST(Grow, WorksInPlaceSoAGrownPixelGrowsAgainWhenItMatches) {
  TestImage t;
  t.at(5, 5) = 4;
  Grow(t.bytes.data(), 320, 200, 4, 4);
  // The pixels right of and below (5,5) are visited after they became 4.
  EXPECT_EQ(t.at(7, 5), 4);
  EXPECT_EQ(t.at(5, 7), 4);
  EXPECT_EQ(t.at(3, 4), 0);  // their neighbours were visited before they were set
  EXPECT_EQ(t.at(5, 3), 0);
}

TEST(Smooth, FlatImagesAndTheClamp) {
  const struct {
    std::uint8_t fill, centre;
    std::uint8_t expected;
  } cases[] = {{9, 2, 9}, {9, 3, 10}, {255, 3, 255}, {0, 3, 0}};
  for (const auto& c : cases) {
    TestImage t;
    std::fill(t.bytes.begin(), t.bytes.begin() + 64'000, c.fill);
    Smooth(t.bytes.data(), 320, 200, c.centre, 1, 9);
    EXPECT_EQ(t.Count(c.expected), 64'000) << int(c.fill) << " centre " << int(c.centre);
  }
}

TEST(Smooth, InPlaceWithWrapAndWithoutThePixelBelow) {
  // A 3x3 image with 90 in the middle.
  Bytes b(9, 0);
  b[4] = 90;
  Smooth(b.data(), 3, 3, 2, 1, 9);
  EXPECT_EQ(b[0], 10);  // 90 is its lower-right neighbour
  EXPECT_EQ(b[1], 1);   // 90 lies directly below: only the new left neighbour counts
  EXPECT_EQ(b[2], 11);  // right wraps to the new (0,0): 1 + 10 + 90
  EXPECT_EQ(b[3], 12);  // right 90, above-left 11 (wrapped), above 10, above-right 1
  EXPECT_EQ(b[4], 23);  // 2 x 90 + left 12 + above row 1 + 10 + 11
}

// Smooth works a row's chain apart from the sums around it: against one pixel at a time
// in place, on noise (so the clamp, the wrap of the 16-bit sum and every edge take part).
TEST(Smooth, TheSameAsOnePixelAtATimeOnNoise) {
  const auto reference = [](Bytes& b, int w, int h, int centre, int neighbour, int divisor) {
    const auto at = [&](int x, int y) -> std::uint8_t& {
      return b[static_cast<std::size_t>(((y + h) % h) * w + (x + w) % w)];
    };
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int around = at(x - 1, y) + at(x + 1, y) + at(x - 1, y - 1) + at(x, y - 1) +
                           at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1);
        const int sum = (centre * at(x, y) + neighbour * around) & 0xFFFF;
        at(x, y) = static_cast<std::uint8_t>(std::min(sum / divisor, 255));
      }
    }
  };
  const struct {
    int w, h, centre, neighbour, divisor;
  } cases[] = {{320, 200, 2, 1, 9}, {320, 200, 3, 1, 9}, {3, 3, 2, 1, 9}, {17, 2, 3, 1, 9},
               {320, 7, 3, 40, 9}, {40, 5, 2, 1, 7}, {2, 4, 2, 1, 9}, {5, 1, 2, 1, 9}};
  std::uint32_t seed = 12'345;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " " << c.centre << " " << c.neighbour
                                      << " /" << c.divisor);
    Bytes image(static_cast<std::size_t>(c.w * c.h));
    for (std::uint8_t& v : image) {
      seed = seed * 1'103'515'245u + 12'345u;
      // Mostly dark with bright spots, as a height map, so both ends of the range occur.
      v = static_cast<std::uint8_t>((seed >> 16) % 7 == 0 ? 200 + (seed >> 8) % 56 : (seed >> 8) % 40);
    }
    Bytes expected = image;
    reference(expected, c.w, c.h, c.centre, c.neighbour, c.divisor);
    Smooth(image.data(), c.w, c.h, static_cast<std::uint8_t>(c.centre),
           static_cast<std::uint8_t>(c.neighbour), static_cast<std::uint16_t>(c.divisor));
    EXPECT_EQ(image, expected);
  }
}

TEST(TwoBand, BytesAreSigned) {
  Bytes b = {0, 6, 7, 8, 127, 128, 200, 255};
  TwoBand(b.data(), 7, 7, 30, 16);
  EXPECT_EQ(b, (Bytes{16, 16, 30, 30, 30, 16, 16, 255}));  // the eighth byte is not touched
}

TEST(Emboss, ComparesEachByteWithTheNextAsSigned) {
  const Bytes source = {5, 5, 9, 3, 200, 100, 0};
  Bytes d(6, 0);
  Emboss(d.data(), source.data(), 6, 22, 26, 18);
  // 200 is negative: it falls from 3 and rises to 100; the last compares with byte 6.
  EXPECT_EQ(d, (Bytes{22, 26, 18, 18, 26, 18}));
}

TEST(RadialFill, OneDrawPerPixelAndTheDither) {
  TestImage t;
  ImageRandom random;
  // The centre pixel: IntSqrt(0, 7) = 1, so 1 x 55 = 55 = 0 x 320 + 55: value 55, plus one
  // when the draw exceeds 55.
  RadialFill(t.image(), {15, 185, 15, 185, 15, 185, 55, 320}, 167, random);
  ImageRandom replay;
  const int draw = replay(0, 320);
  EXPECT_EQ(t.at(15, 185), 167 + 55 + (draw > 55 ? 1 : 0));
  EXPECT_EQ(random.state, replay.state);

  // 304 columns away: 304 x 55 / 320 = 52 r 80, so the level is 3 or 4.
  RadialFill(t.image(), {0, 0, 29, 199, 15, 185, 55, 320}, 167, random);
  RadialFill(t.image(), {30, 176, 319, 199, 15, 185, 55, 320}, 167, random);
  for (int i = 0; i < 30 * 200 + 290 * 24; ++i) replay(0, 320);
  EXPECT_EQ(random.state, replay.state);
  EXPECT_GE(t.at(320 - 1, 185), 167 + 3);
  EXPECT_LE(t.at(320 - 1, 185), 167 + 4);
}

TEST(RadialFill, OffsetsWrapInsideTheBuffer) {
  TestImage t;
  ImageRandom random;
  // Row 205 lies past the image; (205 x 320 + 0) AND 0xFFFF = 64
  RadialFill(t.image(), {0, 205, 0, 205, 0, 205, 10, 100}, 0, random);
  EXPECT_NE(t.bytes[65'600 & 0xFFFF], 0);
}

TEST(ClippedLine, Cases) {
  const struct {
    const char* name;
    std::int16_t x0, y0, x1, y1;
    int pixels;
    std::vector<std::pair<int, int>> lit;
  } cases[] = {
      {"one point", 40, 40, 40, 40, 0, {}},
      {"wholly left", -30, 5, -1, 150, 0, {}},
      {"wholly below", 10, 200, 300, 250, 0, {}},
      {"vertical rule", 30, 0, 30, 181, 182, {{30, 0}, {30, 181}}},
      {"horizontal rule", 18, 175, 319, 175, 302, {{18, 175}, {319, 175}}},
      {"x-major, drawn upward", 10, 20, 0, 15, 11, {{10, 20}, {0, 15}, {1, 16}, {2, 16}, {5, 18}}},
      {"y-major to the left", 5, 0, 0, 10, 11, {{5, 0}, {0, 10}}},
      {"across the left edge", -10, 10, 10, 10, 11, {{0, 10}, {10, 10}}},
      {"across the top edge", 10, -20, 10, 5, 6, {{10, 0}, {10, 5}}},
      {"corner to corner", -20, -20, 219, 219, 200, {{0, 0}, {199, 199}}},
      {"across the right and bottom", 300, 190, 340, 230, 10, {{300, 190}, {309, 199}}},
      // The last column and row are inside; one past them is not, and a pixel there
      // would wrap to the next row's start.
      {"ending on the last column", 300, 10, 319, 10, 20, {{300, 10}, {319, 10}}},
      {"from past the last column", 330, 50, 300, 50, 20, {{319, 50}, {300, 50}}},
      {"down the last column", 319, -5, 319, 205, 200, {{319, 0}, {319, 199}}},
      {"along the last row", -5, 199, 325, 199, 320, {{0, 199}, {319, 199}}},
      {"ending on the last row", 10, 180, 10, 199, 20, {{10, 180}, {10, 199}}},
      {"into the last corner", 310, 190, 330, 210, 10, {{310, 190}, {319, 199}}},
      {"just past the last column", 320, 0, 320, 199, 0, {}},
  };
  for (const auto& c : cases) {
    TestImage t;
    // A clip that never converges would loop for ever.
    testing::FinishesWithin(std::chrono::seconds(5), c.name,
                            [&] { ClippedLine(t.image(), c.x0, c.y0, c.x1, c.y1, 15); });
    EXPECT_EQ(t.Count(15), c.pixels) << c.name;
    for (const auto& [x, y] : c.lit) EXPECT_EQ(t.at(x, y), 15) << c.name << " " << x << "," << y;
  }
}

}  // namespace
}  // namespace tidemark::video
