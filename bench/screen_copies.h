// The baselines the frame and table benchmarks are measured against: one and two plain
// copies of the 64,000 bytes of a screen, as the part loops copy the background window
// into the frame buffer and the frame buffer to the screen.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tidemark::bench {

inline constexpr std::size_t kScreenBytes = 64'000;

inline void Copy64000(benchmark::State& state) {
  std::vector<std::uint8_t> a(kScreenBytes, 1), b(kScreenBytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kScreenBytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

inline void CopyTwice(benchmark::State& state) {
  std::vector<std::uint8_t> a(kScreenBytes, 1), b(kScreenBytes), c(kScreenBytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kScreenBytes);
    benchmark::ClobberMemory();
    std::memcpy(c.data(), b.data(), kScreenBytes);
    benchmark::DoNotOptimize(c.data());
  }
}

}  // namespace tidemark::bench
