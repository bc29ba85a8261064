// One part-3 frame (background window copy, text page, the four shapes with their copies,
// present copy) as a ratio to a 64,000-byte copy in the same run. Every iteration is the
// next tick of part 3, so the mean runs over pages appearing, resting and vanishing and
// over the shapes' whole paths.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/forms_switch.h"
#include "bench/ratio_reporter.h"
#include "bench/screen_copies.h"
#include "part3/part3_show.h"
#include "video/backgrounds.h"
#include "video/colour_tables.h"
#include "video/nearest_colour.h"
#include "video/palette.h"

namespace tidemark::part3 {
namespace {

using Bytes = std::vector<std::uint8_t>;

using bench::Copy64000;

struct Part3Tables {
  Part3Tables() {
    video::ImageRandom random;
    video::GenerateBorderImage(random, video::Image(work0), video::Image(border));
    video::ComputeBlendTable(video::NearestColourSearch(video::BasePalette()), video::BasePalette(),
                             std::span<std::uint8_t, video::kBlendTableBytes>(blend));
    video::BuildSineTable(std::span<std::int16_t, video::kSineEntries>(sine));
    raster::BuildDivisionTable(raster::DivisionEntries(division.data(), division.size()));
    window.xMin = 31;
    window.yMax = 175;
    std::memcpy(frame.data(), border.data(), video::kBackgroundBytes);
  }
  ShapeCanvas Canvas() {
    return {
        Frame(frame), &window, sine.data(), blend.data(), raster::DivisionTable(division.data()),
        pool.data()};
  }
  void CopyWindow() {
    const auto width = static_cast<std::size_t>(window.xMax - window.xMin);
    for (std::int32_t y = window.yMin; y < window.yMax; ++y) {
      const std::size_t at = static_cast<std::size_t>(y * 320 + window.xMin);
      std::memcpy(frame.data() + at, border.data() + at, width);
    }
  }

  Bytes work0 = Bytes(video::kWorkImageBytes);
  Bytes border = Bytes(video::kWorkImageBytes);
  Bytes blend = Bytes(video::kBlendTableBytes);
  std::vector<std::int16_t> sine = std::vector<std::int16_t>(video::kSineEntries);
  std::vector<std::int32_t> division = std::vector<std::int32_t>(raster::kDivisionEntries);
  std::vector<raster::MeshVertex> pool = std::vector<raster::MeshVertex>(raster::kClipPoolRecords);
  Bytes frame = Bytes(65'536);
  Bytes screen = Bytes(64'000);
  raster::ScreenWindow window;
};

// `kernels` are the processor's fastest drawing loops, or the portable ones (argument 1).
void Part3Frame(benchmark::State& state) {
  const PixelKernels& kernels =
      state.range(0) == 1 ? KernelsOf(PixelForm::kPlain) : ChosenKernels();
  Part3Tables t;
  std::vector<std::vector<std::uint8_t>> arena;
  FlatShapes shapes = BuildShapes(ShapeTable(), [&](std::size_t n) {
    arena.emplace_back(n);
    return arena.back().data();
  });
  std::array<std::int16_t, kMovingShapes> pulses{};
  ShapeCanvas canvas = t.Canvas();
  canvas.kernels = &kernels;
  Part3Show show(canvas, shapes, pulses);
  std::uint32_t tick = 0;
  for (auto _ : state) {
    ++tick;
    if (tick % 500 == 0) pulses = {1, 1, 0, -1, -1};  // a pulse now and then, as the rows give
    t.CopyWindow();
    show.DrawFrame(tick);
    std::memcpy(t.screen.data(), t.frame.data(), t.screen.size());
    benchmark::DoNotOptimize(t.screen.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(Copy64000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Part3Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(25'600);

}  // namespace
}  // namespace tidemark::part3

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!tidemark::bench::ApplyFormsSwitch()) return 2;
  tidemark::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (const double ratio = reporter.Ratio("Part3Frame/0/iterations:25600", "Copy64000");
      ratio > 0) {
    std::printf("one part-3 frame: %.1fx a 64,000-byte copy (goal: at most 20), drawn with %s\n",
                ratio, tidemark::part3::ChosenKernels().name);
  }
  if (const double ratio = reporter.Ratio("Part3Frame/1/iterations:25600", "Copy64000");
      ratio > 0) {
    std::printf("the same with the portable drawing loops: %.1fx\n", ratio);
  }
  benchmark::Shutdown();
  return 0;
}
