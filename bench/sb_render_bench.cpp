// One minute of a module rendered through the SB player, its software mixer and the
// emulated DSP pulling the ring through the 8237, as a multiple of real time, side by side
// with libopenmpt and libxmp rendering the same module to 44,100 Hz stereo in the same run.
//   sb_render_bench [MODULE]   (default: a built four-channel module with notes on every row)
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "modplayer/player_machine.h"
#include "tests/player/module_builder.h"

namespace tidemark::bench {
namespace {

constexpr int kSeconds = 60;
constexpr int kRate = 44'100;

std::vector<std::uint8_t>& Module() {
  static std::vector<std::uint8_t> image;
  return image;
}

std::vector<std::uint8_t> BuiltModule() {
  testing::ModuleSpec spec;
  spec.restart = 0;
  spec.songLength = 2;
  spec.orders = {0, 1};
  const char* notes[] = {"C-2", "E-2", "G-2", "C-3", "D-2", "F-2", "A-2", "B-2"};
  for (int p = 0; p < 2; ++p) {
    std::vector<std::string> rows;
    for (int r = 0; r < 64; ++r) {
      std::string row;
      for (int c = 0; c < 4; ++c) {
        row += std::string(c ? " | " : "") + notes[(r + c * 3 + p) % 8] + " 0" +
               std::to_string(c + 1) + (c == 3 ? " A01" : " ...");
      }
      rows.push_back(row);
    }
    spec.patterns.push_back(rows);
  }
  for (int s = 1; s <= 4; ++s) {
    spec.samples[s] = testing::SampleSpec{
        .length = 4'000u + 1'000u * s, .volume = 40, .loopStart = 1'000, .loopLength = 2'000};
  }
  return testing::BuildModule(spec);
}

class VirtualHost final : public platform::Host {
 public:
  platform::Clocks Now() override { return now; }
  void OnStatusPoll() override { now += 16; }
  void WaitForKey() override {}
  void ConsoleWrite(std::span<const std::uint8_t>) override {}
  platform::Clocks now = 0;
};

// The SB path on its PC: an SB Pro in stereo at 22,000 Hz, the show's settings.
struct SbPc {
  SbPc() {
    SoundConfig config;
    config.card = static_cast<std::uint8_t>(CardType::kSbStereo);
    config.flags = 0;
    if (!pc.ready() || !pc.InitAndLoad(config, Module()) ||
        !pc.players().sb.Enter(player::SbPlayer::kStart, {}).ok) {
      std::fprintf(stderr, "sb_render_bench: the SB player did not start\n");
      std::exit(1);
    }
  }
  VirtualHost host;
  modplayer::PlayerMachine pc{host, player::PlayerPath::kSb, "sbpro"};
};

void SbPath(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto pc = std::make_unique<SbPc>();
    state.ResumeTiming();
    const platform::Clocks end = pc->host.now + platform::Clocks{kSeconds} * platform::kPitHz;
    for (platform::Clocks t = pc->host.now; t < end; t += platform::kPitHz / 100) {
      pc->pc.RunSoundUntil(t);
    }
    benchmark::DoNotOptimize(pc->pc.sb()->interruptsRaised());
  }
}

void Libopenmpt(benchmark::State& state) {
  std::vector<std::int16_t> buffer(2 * 1'024);
  for (auto _ : state) {
    openmpt_module* mod = openmpt_module_create_from_memory2(
        Module().data(), Module().size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr);
    if (!mod) state.SkipWithError("libopenmpt refused the module");
    openmpt_module_set_repeat_count(mod, -1);
    for (int done = 0; done < kSeconds * kRate; done += 1'024) {
      openmpt_module_read_interleaved_stereo(mod, kRate, 1'024, buffer.data());
    }
    benchmark::DoNotOptimize(buffer.data());
    openmpt_module_destroy(mod);
  }
}

void Libxmp(benchmark::State& state) {
  std::vector<std::int16_t> buffer(2 * 1'024);
  for (auto _ : state) {
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module_from_memory(ctx, Module().data(), static_cast<long>(Module().size())) != 0) {
      state.SkipWithError("libxmp refused the module");
    }
    xmp_start_player(ctx, kRate, 0);
    for (int done = 0; done < kSeconds * kRate; done += 1'024) {
      xmp_play_buffer(ctx, buffer.data(), static_cast<int>(buffer.size() * 2), 0);
    }
    benchmark::DoNotOptimize(buffer.data());
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
  }
}

BENCHMARK(SbPath)->Unit(benchmark::kMillisecond);
BENCHMARK(Libopenmpt)->Unit(benchmark::kMillisecond);
BENCHMARK(Libxmp)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidemark::bench

int main(int argc, char** argv) {
  using namespace tidemark::bench;
  benchmark::Initialize(&argc, argv);
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    Module().assign(std::istreambuf_iterator<char>(in), {});
    if (Module().empty()) {
      std::fprintf(stderr, "sb_render_bench: %s: cannot read the module\n", argv[1]);
      return 1;
    }
  } else {
    Module() = BuiltModule();
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* name : {"SbPath", "Libopenmpt", "Libxmp"}) {
    const double seconds = reporter.times[name] / 1e3;  // reported in milliseconds
    if (seconds > 0) std::printf("%-10s %7.0fx real time\n", name, kSeconds / seconds);
  }
  if (const double r = reporter.Ratio("Libopenmpt", "SbPath"); r > 0) {
    std::printf("SB path against libopenmpt: %.1fx faster (goal: 3x)\n", r);
  }
  if (const double r = reporter.Ratio("Libxmp", "SbPath"); r > 0) {
    std::printf("SB path against libxmp: %.1fx faster (goal: faster)\n", r);
  }
  benchmark::Shutdown();
  return 0;
}
