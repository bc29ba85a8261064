// One minute of a four-channel module through the GUS player on the emulated machine (the
// music clock, both voice passes, every port access and the GF1 synthesizing 25 voices)
// against the same module rendered by libopenmpt and libxmp at the GF1's output rate, the
// same number of frames. Reported as multiples of real time and as the ratio to libopenmpt,
// for the whole run and for the minute of playing alone (the run less the same run with no
// playing time: the machine's set-up and the module's load into card memory).
//
// What each side makes: the GF1 stops at its own 16-bit stereo frames at 24,696 Hz (the
// host's conversion to 44,100 Hz is not run), and the libraries make 16-bit stereo at that
// same rate, so both sides make the same frames of the same kind.
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "bench/forms_switch.h"
#include "bench/ratio_reporter.h"
#include "modplayer/mod_run.h"
#include "platform/devices/gf1.h"
#include "tests/support/module_builder.h"

namespace {

constexpr double kSeconds = 60;
// The GF1's output rate with the player's 25 active voices.
constexpr int kRate = tidemark::platform::Gf1::kVoiceServiceHz / 25;
constexpr int kFrames = static_cast<int>(kSeconds * kRate);

// Four patterns of bass, a vibrato lead, an arpeggio pad and a beat, looping forever.
const std::vector<std::uint8_t>& Module() {
  static const std::vector<std::uint8_t> image = [] {
    tidemark::testing::ModuleSpec spec;
    spec.songLength = 4;
    spec.restart = 0;
    spec.orders = {0, 1, 2, 3};
    spec.samples[1] = {8000, 0, 64, 2000, 6000};
    spec.samples[2] = {4000, 0, 48, 0, 4000};
    spec.samples[3] = {6000, 0, 40, 1000, 5000};
    spec.samples[4] = {3000, 0, 64, 0, 0};
    const char* bass[] = {"C-1", "C-1", "G-1", "A#1"};
    const char* lead[] = {"C-3", "D#3", "G-3", "F-3", "D#3", "D-3", "C-3", "A#2"};
    spec.patterns.assign(4, {});
    for (int p = 0; p < 4; ++p) {
      for (int r = 0; r < 64; ++r) {
        std::ostringstream row;
        row << (r % 8 == 0 ? std::string(bass[p]) + " 01 ..." : std::string("--- .. A01")) << '|';
        row << (r % 4 == 0 ? std::string(lead[(r / 4 + p) % 8]) + " 02 446" : "--- .. 446") << '|';
        row << (r % 16 == 0 ? "C-2 03 037" : "--- .. 037") << '|';
        row << (r % 4 == 2 ? "C-2 04 ..." : "--- .. ...");
        spec.patterns[p].push_back(row.str());
      }
    }
    return tidemark::testing::BuildModule(spec);
  }();
  return image;
}

void RealTimeCounter(benchmark::State& state) {
  state.counters["x_real_time"] =
      benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void GusPlayerAndGf1(benchmark::State& state) {
  tidemark::modplayer::ModOptions options;
  options.file = "bench module";
  options.seconds = state.range(0) ? kSeconds : 0;
  std::ostringstream out;
  std::ostringstream err;
  for (auto _ : state) {
    if (tidemark::modplayer::PlayModule(options, Module(), out, err) != 0) {
      state.SkipWithError(err.str().c_str());
      return;
    }
  }
  if (state.range(0)) RealTimeCounter(state);
}

void RenderOpenmpt(benchmark::State& state, int filter_length) {
  std::vector<std::int16_t> buffer(2 * 4096);
  for (auto _ : state) {
    openmpt_module* mod =
        openmpt_module_create_from_memory2(Module().data(), Module().size(), nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!mod) {
      state.SkipWithError("libopenmpt does not load the module");
      return;
    }
    openmpt_module_set_repeat_count(mod, -1);
    if (filter_length) {
      openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                      filter_length);
    }
    for (int done = 0; done < kFrames;) {
      done +=
          static_cast<int>(openmpt_module_read_interleaved_stereo(mod, kRate, 4096, buffer.data()));
    }
    openmpt_module_destroy(mod);
  }
  RealTimeCounter(state);
}

void LibopenmptDefault(benchmark::State& state) {
  RenderOpenmpt(state, 0);
}
void LibopenmptLinear(benchmark::State& state) {
  RenderOpenmpt(state, 2);
}

void Libxmp(benchmark::State& state) {
  std::vector<std::int16_t> buffer(2 * 4096);
  for (auto _ : state) {
    xmp_context ctx = xmp_create_context();
    std::vector<std::uint8_t> copy = Module();  // libxmp takes a mutable pointer
    if (xmp_load_module_from_memory(ctx, copy.data(), static_cast<long>(copy.size())) != 0 ||
        xmp_start_player(ctx, kRate, 0) != 0) {
      xmp_free_context(ctx);
      state.SkipWithError("libxmp does not play the module");
      return;
    }
    for (int done = 0; done < kFrames; done += 4096) {
      xmp_play_buffer(ctx, buffer.data(), static_cast<int>(buffer.size() * 2), 0);
    }
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
  }
  RealTimeCounter(state);
}

// Argument 1: set-up, load and one minute of playing; 0: set-up and load only.
BENCHMARK(GusPlayerAndGf1)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(LibopenmptDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(LibopenmptLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(Libxmp)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!tidemark::bench::ApplyFormsSwitch()) return 2;
  tidemark::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double run = reporter.times["GusPlayerAndGf1/1"];
  const double playing = run - reporter.times["GusPlayerAndGf1/0"];
  if (run > 0 && playing > 0) {
    for (const char* other : {"LibopenmptDefault", "LibopenmptLinear", "Libxmp"}) {
      const double t = reporter.times[other];
      std::printf("GUS player and GF1 against %s: playing %.2fx as fast, whole run %.2fx\n", other,
                  t / playing, t / run);
    }
    std::printf(
        "(goal: playing at least 2x as fast as LibopenmptDefault; every side makes "
        "16-bit stereo at the GF1's %d Hz)\n",
        kRate);
  }
  benchmark::Shutdown();
  return 0;
}
