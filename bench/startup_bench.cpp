// Start-up to the first graphics frame, headless: a cold start (no cache files, every
// table computed) against a warm start (cache files present), in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "app/main_sequence.h"
#include "bench/ratio_reporter.h"
#include "host/headless/headless_host.h"
#include "platform/pc.h"

namespace tidemark::bench {
namespace {

const std::filesystem::path kDir =
    std::filesystem::temp_directory_path() / "tidemark-startup-bench";

// One run from the entry point to the first frame of part 1, then Escape.
void RunToFirstFrame(const platform::PsfFont& font) {
  std::ostringstream console;
  platform::host::HeadlessHost host(console);
  platform::PcConfig config;
  config.dos.directory = kDir;
  platform::Pc pc(host, font, config);
  host.Attach(pc.machine, pc.vga, pc.keyboard);
  app::Program program(pc.machine);
  program.video().SetPresentObserver([&] { host.PressEscape(); });
  try {
    program.Run();
  } catch (const platform::ProgramTerminated&) {
  }
}

const platform::PsfFont& Font() {
  static const platform::PsfFont font = platform::PsfFont::Load(platform::PsfFont::kDefaultPath);
  return font;
}

void ColdStart(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(kDir);
    std::filesystem::create_directories(kDir);
    state.ResumeTiming();
    RunToFirstFrame(Font());
  }
}

void WarmStart(benchmark::State& state) {
  std::filesystem::create_directories(kDir);
  RunToFirstFrame(Font());  // leaves the cache files
  for (auto _ : state) RunToFirstFrame(Font());
}

BENCHMARK(ColdStart)->Unit(benchmark::kMillisecond);
BENCHMARK(WarmStart)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidemark::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tidemark::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (const double ratio = reporter.Ratio("ColdStart", "WarmStart"); ratio > 0) {
    std::printf("cold start to the first graphics frame: %.2fx a warm start (goal: at most 3)\n",
                ratio);
  }
  std::filesystem::remove_all(tidemark::bench::kDir);
  benchmark::Shutdown();
  return 0;
}
