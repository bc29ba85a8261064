// The picture work, each as a ratio to a block copy measured in the same run and in one
// unit: the two background generators against copying 64,000 bytes twice (the block moves
// of one frame); one part-2 frame (light and shade passes over a real page) and decoding
// one page against copying 64,000 bytes once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "bench/forms_switch.h"
#include "bench/ratio_reporter.h"
#include "bench/screen_copies.h"
#include "data/assets.h"
#include "raster/light_map.h"
#include "video/backgrounds.h"
#include "video/colour_tables.h"
#include "video/invitation_pages.h"

namespace tidemark::video {
namespace {

using Bytes = std::vector<std::uint8_t>;

using bench::Copy64000;
using bench::CopyTwice;

void BorderGenerator(benchmark::State& state) {
  Bytes w0(kWorkImageBytes), w1(kWorkImageBytes);
  for (auto _ : state) {
    ImageRandom random;
    GenerateBorderImage(random, Image(w0), Image(w1));
    benchmark::DoNotOptimize(w1.data());
  }
}

void StreakGenerator(benchmark::State& state) {
  Bytes w0(kWorkImageBytes);
  for (auto _ : state) {
    ImageRandom random;
    GenerateStreakImage(random, Image(w0));
    benchmark::DoNotOptimize(w0.data());
  }
}

// The pages as the program prepares them, and the tables they are lit through.
struct Pages {
  struct Page {
    Bytes frame = Bytes(65'536);
    Bytes heights = Bytes(kWorkImageBytes);
  };
  std::vector<Page> pages;
  Bytes lightMap = Bytes(raster::kLightMapBytes);
  Bytes shade = Bytes(kShadeTableBytes);
  Bytes out = Bytes(kWorkImageBytes);
  std::optional<raster::RoundLightMap> round;

  explicit Pages(std::size_t count) : pages(count) {
    for (std::size_t i = 0; i < count; ++i) {
      PreparePage(LocateRecord(data::kPicturePack, i), FrameBytes(pages[i].frame),
                  Image(pages[i].heights));
    }
    raster::BuildLightMap(std::span<std::uint8_t, raster::kLightMapBytes>(lightMap));
    round =
        raster::RoundLightMap::Of(std::span<const std::uint8_t, raster::kLightMapBytes>(lightMap));
    ComputeShadeTable(NearestColourSearch(BasePalette()), BasePalette(),
                      std::span<std::uint8_t, kShadeTableBytes>(shade));
  }

  PageLighting Lighting(std::size_t page) {
    return {pages[page].heights.data(),
            pages[page].frame.data(),
            std::span<const std::uint8_t, raster::kLightMapBytes>(lightMap),
            std::span<const std::uint8_t, kShadeBytes>(shade),
            out.data(),
            round ? &*round : nullptr};
  }
};

// Frames of the first `pageCount` pages in turn, the light moving from frame to frame
// (along a row on page 0 alone; over the range the show uses on every page), on `path` or
// on the path LightPage chooses.
void LightFrames(benchmark::State& state, std::optional<LightForm> path, std::size_t pageCount) {
  Pages p(pageCount);
  std::int16_t lx = 0, ly = 70;
  std::size_t page = 0;
  for (auto _ : state) {
    const PageLighting lighting = p.Lighting(page);
    if (path) {
      LightPage(lighting, lx, ly, *path);
    } else {
      LightPage(lighting, lx, ly);
    }
    lx = static_cast<std::int16_t>((lx + 1) % 100);
    if (pageCount > 1) {
      page = (page + 1) % pageCount;
      ly = static_cast<std::int16_t>(40 + (ly - 40 + 7) % 61);
    }
    benchmark::DoNotOptimize(p.out.data());
  }
}

void Part2Frame(benchmark::State& state) {
  LightFrames(state, std::nullopt, 1);
}

void Part2FrameEveryPage(benchmark::State& state) {
  LightFrames(state, std::nullopt, kPageCount);
}

// The same frames of page 0 in each form the program's level runs (0 portable, 1 AVX2,
// 2 AVX-512).
void Part2FrameOnPath(benchmark::State& state) {
  const auto path = static_cast<LightForm>(state.range(0));
  if (kLightForms.forms[static_cast<std::size_t>(path)].level > forms::ChosenLevel()) {
    state.SkipWithError("above the program's level");
    return;
  }
  LightFrames(state, path, 1);
}

void DecodeOnePage(benchmark::State& state) {
  Bytes out(65'536);
  const auto record = LocateRecord(data::kPicturePack, 5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodePicture(record, out));
    benchmark::ClobberMemory();
  }
}

// Taking the light map's round model, once at the start of part 2.
void RoundModel(benchmark::State& state) {
  Bytes map(raster::kLightMapBytes);
  raster::BuildLightMap(std::span<std::uint8_t, raster::kLightMapBytes>(map));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        raster::RoundLightMap::Of(std::span<const std::uint8_t, raster::kLightMapBytes>(map)));
  }
}

BENCHMARK(CopyTwice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BorderGenerator)->Unit(benchmark::kMicrosecond);
BENCHMARK(StreakGenerator)->Unit(benchmark::kMicrosecond);
BENCHMARK(Copy64000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Part2Frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(Part2FrameEveryPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(Part2FrameOnPath)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodeOnePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(RoundModel)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tidemark::video

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!tidemark::bench::ApplyFormsSwitch()) return 2;
  tidemark::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const struct {
    const char* name;
    const char* baseline;
    const char* what;
    const char* goal;
  } results[] = {
      {"BorderGenerator", "CopyTwice", "BorderImage generator", "copying 64,000 bytes twice"},
      {"StreakGenerator", "CopyTwice", "StreakImage generator", "copying 64,000 bytes twice"},
      {"Part2Frame", "Copy64000", "one part-2 frame (light and shade)",
       "a 64,000-byte copy (goal: at most 25)"},
      {"Part2FrameEveryPage", "Copy64000", "  the same over all twelve pages",
       "a 64,000-byte copy"},
      {"DecodeOnePage", "Copy64000", "decoding one page", "a 64,000-byte copy (goal: at most 40)"},
      {"RoundModel", "Copy64000", "the light map's round model (once)", "a 64,000-byte copy"},
  };
  for (const auto& r : results) {
    if (const double ratio = reporter.Ratio(r.name, r.baseline); ratio > 0) {
      std::printf("%s: %.1fx %s\n", r.what, ratio, r.goal);
    }
  }
  benchmark::Shutdown();
  return 0;
}
