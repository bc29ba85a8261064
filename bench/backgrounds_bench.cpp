// The two background generators, each as a ratio to copying 64,000 bytes twice (the block
// moves of one frame) measured in the same run; all are timed in one unit, as ratios need.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/ratio_reporter.h"
#include "video/backgrounds.h"

namespace tidemark::video {
namespace {

using Bytes = std::vector<std::uint8_t>;

void CopyTwice(benchmark::State& state) {
  Bytes a(kBackgroundBytes, 1), b(kBackgroundBytes), c(kBackgroundBytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kBackgroundBytes);
    benchmark::ClobberMemory();
    std::memcpy(c.data(), b.data(), kBackgroundBytes);
    benchmark::DoNotOptimize(c.data());
  }
}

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

BENCHMARK(CopyTwice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BorderGenerator)->Unit(benchmark::kMicrosecond);
BENCHMARK(StreakGenerator)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tidemark::video

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tidemark::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* name : {"BorderGenerator", "StreakGenerator"}) {
    if (const double ratio = reporter.Ratio(name, "CopyTwice"); ratio > 0) {
      std::printf("%s: %.0fx copying 64,000 bytes twice\n", name, ratio);
    }
  }
  benchmark::Shutdown();
  return 0;
}
