// Building ShadeTable and BlendTable from scratch, against the plain search over every
// index for every entry, in the same run. Reports the speed-up.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "video/colour_tables.h"

namespace tidemark::video {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The baseline: the documented plain search for all 8,192 + 65,536 entries.
void BuildPlain(Bytes& shade, Bytes& blend) {
  const auto p = BasePalette();
  for (int c = 0; c < 256; ++c) {
    // acc holds the colour's three components in 8.8 fixed point, and step is what each row adds.
    // A component of 46 steps by 46 * 256 / 23 = 512, two levels a row, and stands at 46 in row
    // 23.
    int acc[3] = {0, 0, 0}, step[3];
    for (int k = 0; k < 3; ++k) step[k] = p[c * 3 + k] * 256 / 23;
    for (int row = 0; row < 32; ++row) {
      // From row 23 on, the steps climb towards 63 instead. A component of 0 now steps by 63 * 256
      // / 9 = 1792, seven levels a row, so the last row, 31, holds 56; only a row 32 would reach
      // 63.
      if (row == 23) {
        for (int k = 0; k < 3; ++k) step[k] = (63 - (acc[k] >> 8)) * 256 / 9;
      }
      shade[row * 256 + c] = NearestColour(
          p, {static_cast<std::uint8_t>(acc[0] >> 8), static_cast<std::uint8_t>(acc[1] >> 8),
              static_cast<std::uint8_t>(acc[2] >> 8)});
      for (int k = 0; k < 3; ++k) acc[k] += step[k];
    }
  }
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      // The mean of two components, rounded down: 63 and 0 give 31. The sum is taken as int, so it
      // cannot wrap in a byte.
      const auto mix = [&](int k) {
        return static_cast<std::uint8_t>((p[a * 3 + k] + p[b * 3 + k]) >> 1);
      };
      blend[a * 256 + b] = NearestColour(p, {mix(0), mix(1), mix(2)});
    }
  }
}

void BuildFast(Bytes& shade, Bytes& blend) {
  // The search is built inside the timed call, so its set-up counts against the fast side.
  const NearestColourSearch search(BasePalette());
  ComputeShadeTable(search, BasePalette(), std::span<std::uint8_t, kShadeTableBytes>(shade));
  ComputeBlendTable(search, BasePalette(), std::span<std::uint8_t, kBlendTableBytes>(blend));
}

void PlainSearch(benchmark::State& state) {
  Bytes shade(kShadeTableBytes), blend(kBlendTableBytes);
  for (auto _ : state) {
    BuildPlain(shade, blend);
    benchmark::DoNotOptimize(blend.data());
  }
}

void FastSearch(benchmark::State& state) {
  Bytes shade(kShadeTableBytes), blend(kBlendTableBytes);
  for (auto _ : state) {
    BuildFast(shade, blend);
    benchmark::DoNotOptimize(blend.data());
  }
}

BENCHMARK(PlainSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(FastSearch)->Unit(benchmark::kMillisecond);

bool SameTables() {
  Bytes s1(kShadeTableBytes), b1(kBlendTableBytes), s2(kShadeTableBytes), b2(kBlendTableBytes);
  BuildPlain(s1, b1);
  BuildFast(s2, b2);
  return s1 == s2 && b1 == b2;
}

}  // namespace
}  // namespace tidemark::video

int main(int argc, char** argv) {
  using namespace tidemark::video;
  // Checked before any timing: if the tables differ, the program ends with 1 and no speed-up is
  // printed.
  if (!SameTables()) {
    std::fprintf(stderr, "colour_tables_bench: fast and plain tables differ\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  tidemark::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Plain time over fast time, so a value above 1 means the fast build is quicker.
  if (const double ratio = reporter.Ratio("PlainSearch", "FastSearch"); ratio > 0) {
    std::printf(
        "ShadeTable + BlendTable from scratch: %.1fx faster than the plain search "
        "(tables identical)\n",
        ratio);
  }
  benchmark::Shutdown();
  return 0;
}
