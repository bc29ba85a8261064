// One minute of a module rendered through the SB player, its software mixer and the
// emulated DSP pulling the ring through the 8237, as a multiple of real time, side by side
// with libopenmpt and libxmp rendering the same module in the same run.
//
// What each side makes: the SB path stops at the card's 8-bit stereo bytes at 22,000 Hz
// (SbPath), or goes on through the host's conversion to 44,100 Hz 16-bit stereo, which
// is what the show plays and records (SbPathTo44k). The libraries make 16-bit stereo,
// at 44,100 Hz and at the card's 22,000 Hz. Like with like is SbPathTo44k against the
// libraries at 44,100 Hz, and SbPath against them at 22,000 Hz; the goals are judged on
// those two pairs. SbMixer measures the mixer's channel loop alone, each form against the
// plain one.
//   sb_render_bench [MODULE]   (default: a built four-channel module with notes on every row)
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "host/audio/card_audio.h"
#include "modplayer/player_machine.h"
#include "modplayer/virtual_host.h"
#include "music/sb/mixer.h"
#include "tests/support/module_builder.h"

namespace tidemark::bench {
namespace {

constexpr int kSeconds = 60;
constexpr int kHostRate = 44'100;
constexpr int kCardRate = 22'000;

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

using modplayer::VirtualHost;

// The mixer's channel loop alone, in each form the processor runs (argument: the form), on
// the show's stereo runs at 22,000 Hz: four looping channels, two stored and two added, at
// the steps of a C major chord around middle C (stretched, so interpolated) and, with
// second argument 1, a byte a slot more (steps of 352 to 449, not interpolated).
void SbMixer(benchmark::State& state) {
  const auto form = static_cast<music::MixForm>(state.range(0));
  if (state.range(0) >= static_cast<std::int64_t>(music::kMixFormList.size()) ||
      music::kMixFormList[static_cast<std::size_t>(state.range(0))].level >
          forms::ProcessorLevel()) {
    state.SkipWithError("the processor does not run this form");
    return;
  }
  const bool high = state.range(1) != 0;
  constexpr int kPairs = 220;  // a run of 880 bytes: 10 ms
  constexpr int kRuns = 100;
  const auto table = music::VolumeTableBytes();
  std::vector<std::uint8_t> sample(5'000);
  for (std::size_t i = 0; i < sample.size(); ++i) {
    sample[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 3));
  }
  std::vector<std::uint8_t> run(4 * kPairs);
  const std::uint16_t steps[] = {96, 121, 144, 193};
  for (auto _ : state) {
    std::array<music::MixChannel, 4> channels{};
    for (int c = 0; c < 4; ++c) {
      channels[c] = {.sample = 1,
                     .step = static_cast<std::uint16_t>(high ? steps[c] + 256 : steps[c]),
                     .volume = 48,
                     .end = 5'000,
                     .loopStart = 1'000,
                     .loopEnd = 3'000};
    }
    for (int r = 0; r < kRuns; ++r) {
      for (int c = 0; c < 4; ++c) {
        const auto* row = reinterpret_cast<const std::int8_t*>(table.data() + (40 + c) * 256);
        const bool right = c == 1 || c == 2;
        music::RenderChannel(form, channels[c], sample.data(), row, run.data() + (right ? 2 : 0),
                             kPairs, true, c < 2);
      }
      benchmark::DoNotOptimize(run.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kRuns * 4 * 2 * kPairs);  // slots
}

// The SB path on its PC: an SB Pro in stereo at 22,000 Hz, the show's settings.
struct SbPc {
  explicit SbPc(platform::host::CardAudio* audio) {
    host.audio = audio;
    SoundConfig config;
    config.card = static_cast<std::uint8_t>(CardType::kSbStereo);
    config.flags = 0;
    if (!pc.ready() || !pc.InitAndLoad(config, Module()) ||
        !pc.players().sb.Enter(music::SbPlayer::kStart, {}).ok) {
      std::fprintf(stderr, "sb_render_bench: the SB player did not start\n");
      std::exit(1);
    }
  }
  VirtualHost host;
  modplayer::PlayerMachine pc{host, music::PlayerPath::kSb, "sbpro"};
};

// Argument 1: on through the host's conversion to 44,100 Hz stereo, pulled as the
// headless host pulls it.
void SbPath(benchmark::State& state, bool to_host_rate) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<platform::host::CardAudio> audio;
    if (to_host_rate) audio = std::make_unique<platform::host::CardAudio>();
    auto pc = std::make_unique<SbPc>(audio.get());
    state.ResumeTiming();
    const platform::Clocks start = pc->host.now;
    const platform::Clocks end = start + platform::Clocks{kSeconds} * platform::kPitHz;
    for (platform::Clocks t = start; t < end; t += platform::kPitHz / 100) {
      pc->pc.RunSoundUntil(t);
      if (audio) audio->CatchUp(start, t);
    }
    benchmark::DoNotOptimize(pc->pc.sb()->interruptsRaised());
  }
}
void SbPath(benchmark::State& state) {
  SbPath(state, false);
}
void SbPathTo44k(benchmark::State& state) {
  SbPath(state, true);
}

void Libopenmpt(benchmark::State& state) {
  const auto rate = static_cast<std::int32_t>(state.range(0));
  std::vector<std::int16_t> buffer(2 * 1'024);
  for (auto _ : state) {
    openmpt_module* mod =
        openmpt_module_create_from_memory2(Module().data(), Module().size(), nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!mod) state.SkipWithError("libopenmpt refused the module");
    openmpt_module_set_repeat_count(mod, -1);
    for (int done = 0; done < kSeconds * rate; done += 1'024) {
      openmpt_module_read_interleaved_stereo(mod, rate, 1'024, buffer.data());
    }
    benchmark::DoNotOptimize(buffer.data());
    openmpt_module_destroy(mod);
  }
}

void Libxmp(benchmark::State& state) {
  const auto rate = static_cast<int>(state.range(0));
  std::vector<std::int16_t> buffer(2 * 1'024);
  for (auto _ : state) {
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module_from_memory(ctx, Module().data(), static_cast<long>(Module().size())) !=
        0) {
      state.SkipWithError("libxmp refused the module");
    }
    xmp_start_player(ctx, rate, 0);
    for (int done = 0; done < kSeconds * rate; done += 1'024) {
      xmp_play_buffer(ctx, buffer.data(), static_cast<int>(buffer.size() * 2), 0);
    }
    benchmark::DoNotOptimize(buffer.data());
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
  }
}

BENCHMARK(SbMixer)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(SbPath)->Unit(benchmark::kMillisecond);
BENCHMARK(SbPathTo44k)->Unit(benchmark::kMillisecond);
BENCHMARK(Libopenmpt)->Arg(kHostRate)->Arg(kCardRate)->Unit(benchmark::kMillisecond);
BENCHMARK(Libxmp)->Arg(kHostRate)->Arg(kCardRate)->Unit(benchmark::kMillisecond);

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
  const std::string host_rate = "/" + std::to_string(kHostRate);
  const std::string card_rate = "/" + std::to_string(kCardRate);
  for (const std::string& name : std::vector<std::string>{
           "SbPath", "SbPathTo44k", "Libopenmpt" + host_rate, "Libopenmpt" + card_rate,
           "Libxmp" + host_rate, "Libxmp" + card_rate}) {
    const double seconds = reporter.times[name] / 1e3;  // reported in milliseconds
    if (seconds > 0) std::printf("%-18s %7.0fx real time\n", name.c_str(), kSeconds / seconds);
  }
  const auto compare = [&](const char* what, const std::string& ours, const std::string& theirs,
                           const char* goal) {
    if (const double r = reporter.Ratio(theirs, ours); r > 0) {
      std::printf("%s against %s: %.2fx as fast (goal: %s)\n", what, theirs.c_str(), r, goal);
    }
  };
  for (const char* steps : {"/0", "/1"}) {
    const double r =
        reporter.Ratio(std::string("SbMixer/0") + steps, std::string("SbMixer/1") + steps);
    if (r > 0) {
      std::printf("mixer's channel loop, %s: avx512 %.2fx as fast as portable\n",
                  steps[1] == '0' ? "steps below a byte" : "steps above a byte", r);
    }
  }
  compare("SB path to 44,100 Hz 16-bit", "SbPathTo44k", "Libopenmpt" + host_rate, "3x");
  compare("SB path to 44,100 Hz 16-bit", "SbPathTo44k", "Libxmp" + host_rate, "above 1x");
  compare("SB path at the card's 22,000 Hz 8-bit", "SbPath", "Libopenmpt" + card_rate, "3x");
  compare("SB path at the card's 22,000 Hz 8-bit", "SbPath", "Libxmp" + card_rate, "above 1x");
  benchmark::Shutdown();
  return 0;
}
