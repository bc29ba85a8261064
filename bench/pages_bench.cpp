// One part-2 frame (light and shade passes over a real page) and the decoding of one page,
// each as a ratio to copying 64,000 bytes, measured in the same run and in one unit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/ratio_reporter.h"
#include "data/assets.h"
#include "video/colour_tables.h"
#include "video/invitation_pages.h"

namespace tidemark::video {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The member initialisers size the buffers before the constructor body runs and fills them.
struct Page {
  Bytes frame = Bytes(65'536);
  Bytes heights = Bytes(kWorkImageBytes);
  Bytes lightMap = Bytes(kLightMapBytes);
  Bytes shade = Bytes(kShadeTableBytes);
  Bytes out = Bytes(kWorkImageBytes);

  Page() {
    PreparePage(LocateRecord(data::kPicturePack, 0), FrameBytes(frame), Image(heights));
    // A round spot of levels 1 to 30, like the light map's.
    for (int v = 0; v < 256; ++v) {
      for (int u = 0; u < 256; ++u) {
        // d is the squared distance from (128, 128). The centre gives 30, and d = 8192 gives 30 -
        // 14 = 16, as the division truncates. From 16384 outwards the level stays 1; without that
        // case a corner, d = 32768, would give -28 and wrap to 228 in the byte.
        const int d = (u - 128) * (u - 128) + (v - 128) * (v - 128);
        lightMap[static_cast<std::size_t>(v * 256 + u)] =
            static_cast<std::uint8_t>(d >= 128 * 128 ? 1 : 30 - d * 29 / (128 * 128));
      }
    }
    ComputeShadeTable(NearestColourSearch(BasePalette()), BasePalette(),
                      std::span<std::uint8_t, kShadeTableBytes>(shade));
  }
};

void Copy64000(benchmark::State& state) {
  Bytes a(64'000, 1), b(64'000);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    // Makes the copy count as used, so the compiler cannot drop it.
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

void Part2Frame(benchmark::State& state) {
  Page p;
  // This points into p's buffers, so p must outlive it and its vectors must not be resized.
  // Building both before the loop keeps the set-up out of the timing.
  const PageLighting lighting{p.heights.data(), p.frame.data(),
                              std::span<const std::uint8_t, kLightMapBytes>(p.lightMap),
                              std::span<const std::uint8_t, kShadeBytes>(p.shade), p.out.data()};
  std::int16_t lx = 0;
  for (auto _ : state) {
    LightPage(lighting, lx, 70);
    // The light moves one step a frame, 99 wrapping to 0, so the mean covers a hundred positions
    // rather than one.
    lx = static_cast<std::int16_t>((lx + 1) % 100);
    benchmark::DoNotOptimize(p.out.data());
  }
}

void DecodeOnePage(benchmark::State& state) {
  Bytes out(65'536);
  // Located once, before the loop, so that only the decoding is timed.
  const auto record = LocateRecord(data::kPicturePack, 5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodePicture(record, out));
    benchmark::ClobberMemory();
  }
}

BENCHMARK(Copy64000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Part2Frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodeOnePage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tidemark::video

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tidemark::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Each name must match a registered benchmark, as the ratio is looked up by it. The goal is only
  // printed: missing it still leaves the exit code at 0.
  const struct {
    const char* name;
    const char* what;
    int goal;
  } results[] = {{"Part2Frame", "one part-2 frame (light and shade)", 25},
                 {"DecodeOnePage", "decoding one page", 40}};
  for (const auto& r : results) {
    if (const double ratio = reporter.Ratio(r.name, "Copy64000"); ratio > 0) {
      std::printf("%s: %.1fx a 64,000-byte copy (goal: at most %d)\n", r.what, ratio, r.goal);
    }
  }
  benchmark::Shutdown();
  return 0;
}
