/*
 * Holds the pixel kernels this processor can run to the results of plain byte-by-byte loops, then
 * to each other over a long run of the show. The first two tests call blendTriangles and
 * maskedCopy on noise and compare the whole buffer, so a write outside the span fails as well as a
 * wrong pixel. The last test gives each version its own Part3Run with equal starting data, steps
 * them through the same ticks and compares their frames after each step.
 */
#include "part3/pixel_kernels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "data/assets.h"
#include "part3/part3_show.h"

namespace tidemark::part3 {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Noise(std::size_t n, std::uint32_t seed) {
  // The standard fixes the output of mt19937 for a given seed, so equal seeds give equal bytes in
  // each run and on each platform.
  std::mt19937 random(seed);
  Bytes b(n);
  for (std::uint8_t& v : b) v = static_cast<std::uint8_t>(random());
  return b;
}

// The fill's rows as the plain loop reads them, one column byte per covered pixel.
void ReferenceRows(Bytes& frame, const BlendTriangle& t, const Bytes& column) {
  // Positions are frame offsets, y * 320 + x, in the upper 16 bits with a fraction below. The
  // lower part goes on from where the upper one left the edges.
  std::uint32_t left = t.left, right = t.right;
  for (const BlendPart& part : t.parts) {
    for (int row = 0; row < part.rows; ++row) {
      for (std::uint32_t p = left >> 16; p < right >> 16; ++p) frame[p] = column[frame[p]];
      // Adding 320 << 16 goes down one row. A negative slope becomes a large unsigned number, and
      // the wrap of the sum turns it back into a step to the left.
      left += static_cast<std::uint32_t>(part.leftSlope) + (320u << 16);
      right += static_cast<std::uint32_t>(part.rightSlope) + (320u << 16);
    }
  }
}

TEST(PixelKernels, EveryVersionBlendsTheSpansOfThePlainLoop) {
  const Bytes column = Noise(256, 1);
  struct Case {
    int x0, width;
    BlendPart upper, lower;
  };
  // Empty, single-pixel and crossed spans, spans around the 64-pixel steps, a whole row,
  // a flat top, widening then narrowing parts, and a span up to the frame's last pixel.
  const Case cases[] = {{40, 0, {0, 0, 3}, {0, 0, 0}},
                        {40, 1, {0, 0, 5}, {0, 0, 0}},
                        {100, -3, {0, 0x10000, 4}, {0, 0, 0}},
                        {31, 63, {0, 0, 3}, {0, 0, 0}},
                        {31, 64, {0, 0, 3}, {0, 0, 0}},
                        {31, 65, {0, 0, 3}, {0, 0, 0}},
                        {31, 129, {0, 0, 2}, {0, 0, 0}},
                        {0, 320, {0, 0, 2}, {0, 0, 0}},
                        {60, 90, {0, 0, 0}, {0x8000, -0x9000, 40}},
                        {160, 1, {-0x28000, 0x31234, 60}, {0x18000, -0x1C000, 50}}};
  std::vector<BlendTriangle> triangles;
  for (const Case& c : cases) {
    const int y0 = 199 - c.upper.rows - c.lower.rows;
    const auto at = static_cast<std::uint32_t>(y0 * 320 + c.x0) << 16;
    // The fractions y0 and 0x7FFF don't move the first row but decide when a slope carries into
    // the next column. A width of -3 wraps to a right edge three columns before the left; gaining
    // one column a row, it only draws level in the fourth and last row, so nothing is drawn.
    triangles.push_back({at + static_cast<std::uint32_t>(y0),
                         at + (static_cast<std::uint32_t>(c.width) << 16) + 0x7FFF,
                         {c.upper, c.lower}});
  }
  for (const PixelForm form : forms::Runnable<PixelForm>(kPixelForms)) {
    const PixelKernels& kernels = KernelsOf(form);
    // Each on its own, then all in one call, in order, over each other's pixels.
    for (std::size_t t = 0; t <= triangles.size(); ++t) {
      const std::span<const BlendTriangle> batch =
          t < triangles.size() ? std::span(&triangles[t], 1) : std::span(triangles);
      Bytes frame = Noise(65'536, 2);
      Bytes expected = frame;
      kernels.blendTriangles(frame.data(), batch, column.data());
      // Where triangles of the batch overlap, a pixel goes through the column once for each of
      // them, so a kernel that merged spans would differ here.
      for (const BlendTriangle& triangle : batch) ReferenceRows(expected, triangle, column);
      EXPECT_EQ(frame, expected) << kernels.name << " case " << t;
    }
  }
}

TEST(PixelKernels, EveryVersionCopiesOnlyTheNonZeroBytes) {
  const int stride = 80;
  Bytes image = Noise(stride * 40, 3);
  // Zeroes at least every third byte. As 80 is no multiple of 3, the gaps shift from row to row
  // instead of forming fixed columns.
  for (std::size_t i = 0; i < image.size(); i += 3) image[i] = 0;
  for (const PixelForm form : forms::Runnable<PixelForm>(kPixelForms)) {
    const PixelKernels& kernels = KernelsOf(form);
    // Widths on and next to 16 and 64 give whole blocks as well as short remainders. Image rows go
    // on past the smaller widths, so copying too far would change the frame.
    for (const int width : {1, 2, 15, 16, 17, 18, 37, 63, 64, 65, 80}) {
      Bytes frame = Noise(65'536, 4);
      Bytes expected = frame;
      const std::size_t out = 10 * 320 + 7;
      kernels.maskedCopy(frame.data() + out, image.data(), stride, width, 35);
      for (int j = 0; j < 35; ++j) {
        for (int i = 0; i < width; ++i) {
          const std::uint8_t pixel = image[static_cast<std::size_t>(j * stride + i)];
          if (pixel != 0) expected[out + static_cast<std::size_t>(j * 320 + i)] = pixel;
        }
      }
      EXPECT_EQ(frame, expected) << kernels.name << " width " << width;
    }
  }
}

// One program-like set-up of part 3 per kernel version: background, tables with a blend
// table of noise (every byte of it shows), the embedded text and shapes.
struct Part3Run {
  explicit Part3Run(const PixelKernels& kernels)
      : background(Noise(65'536, 5)), blend(Noise(65'536, 6)), frame(background) {
    video::BuildSineTable(std::span<std::int16_t, video::kSineEntries>(sine));
    raster::BuildDivisionTable(raster::DivisionEntries(division.data(), division.size()));
    window.xMin = 31;
    window.yMax = 175;
    shapes = BuildShapes(ShapeTable(), [this](std::size_t n) {
      arena.emplace_back(n);
      return arena.back().data();
    });
    // Made last, in an optional, because it takes the tables, window and shapes set up above. It
    // is given the address of window, so a Part3Run must not move afterwards.
    show.emplace(ShapeCanvas{Frame(frame.data(), Frame::extent), &window, sine.data(), blend.data(),
                             raster::DivisionTable(division.data()), pool.data(), &kernels},
                 shapes, pulses);
  }
  void Step(std::uint32_t tick) {
    if (tick % 300 == 0) pulses = {1, 1, 0, -1, -1};
    // Shapes blend with what the frame already holds, so without putting the background back each
    // frame would blend over the one before.
    for (int y = window.yMin; y < window.yMax; ++y) {
      const auto at = static_cast<std::size_t>(y * 320 + window.xMin);
      std::memcpy(frame.data() + at, background.data() + at,
                  static_cast<std::size_t>(window.xMax - window.xMin));
    }
    show->DrawFrame(tick);
  }

  // background has to stay ahead of frame, which is initialised as a copy of it.
  Bytes background, blend, frame;
  // Sized here, before the constructor's body runs, because the fixed-extent spans built there
  // need exactly this many entries.
  std::vector<std::int16_t> sine = std::vector<std::int16_t>(video::kSineEntries);
  std::vector<std::int32_t> division = std::vector<std::int32_t>(raster::kDivisionEntries);
  std::vector<raster::MeshVertex> pool = std::vector<raster::MeshVertex>(raster::kClipPoolRecords);
  raster::ScreenWindow window;
  std::vector<Bytes> arena;
  FlatShapes shapes{};
  std::array<std::int16_t, kMovingShapes> pulses{};
  std::optional<Part3Show> show;
};

TEST(PixelKernels, WholePart3FramesAreTheSameWithEveryVersion) {
  const auto kernels = forms::Runnable<PixelForm>(kPixelForms);
  if (kernels.size() < 2) GTEST_SKIP() << "this processor runs only the plain loops";
  // Held by pointer so that growing the vector leaves each run, and the addresses its show was
  // given, in place.
  std::vector<std::unique_ptr<Part3Run>> runs;
  for (const PixelForm k : kernels) runs.push_back(std::make_unique<Part3Run>(KernelsOf(k)));
  // Over pages appearing, resting and vanishing, pulses and the shapes' paths in and out
  // of the window, one frame every 3 ticks.
  int differing = 0, drawn = 0;
  // Ticks 1, 4, 7 up to 5,998 make 2,000 frames, the number drawn has to reach.
  for (std::uint32_t tick = 1; tick < 6000; tick += 3) {
    for (auto& run : runs) run->Step(tick);
    drawn += runs[0]->frame != runs[0]->background;
    for (std::size_t k = 1; k < runs.size(); ++k) {
      differing += runs[k]->frame != runs[0]->frame;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(drawn, 2000);  // text or shapes in every frame
}

}  // namespace
}  // namespace tidemark::part3
