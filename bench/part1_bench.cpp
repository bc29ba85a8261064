// One part-1 frame (path, transform, classification and sort, background window copy,
// faces, present copy), also without its faces and with the chunked span fill, the light
// map's round model and the scene's two big start-up tables, each against copying 64,000
// bytes twice in the same run. Goal for the frame: at most 10 copies' time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench/forms_switch.h"
#include "bench/ratio_reporter.h"
#include "bench/screen_copies.h"
#include "data/assets.h"
#include "raster/division_table.h"
#include "raster/light_map.h"
#include "raster/round_light_map.h"
#include "scene3d/camera_path.h"
#include "scene3d/depth_sort.h"
#include "scene3d/face_drawing.h"
#include "scene3d/object_loader.h"
#include "scene3d/transform.h"
#include "video/sine_table.h"

namespace tidemark::scene3d {
namespace {

using Bytes = std::vector<std::uint8_t>;

using bench::CopyTwice;

// Everything one frame reads and writes, built as the start-up builds it.
struct Part1 {
  std::vector<std::int16_t> sine = std::vector<std::int16_t>(video::kSineEntries);
  std::vector<std::int32_t> division = std::vector<std::int32_t>(raster::kDivisionEntries);
  Bytes light = Bytes(raster::kLightMapBytes);
  Bytes shade = Bytes(65'536);
  Bytes background = Bytes(64'000, 0), frame = Bytes(65'536), screen = Bytes(64'000);
  EnvTable env = BuildEnvTable();
  BuiltMesh mesh;
  std::vector<DepthEntry> list, buckets = std::vector<DepthEntry>(kBuckets * kBucketEntries);
  std::vector<MeshVertex> pool = std::vector<MeshVertex>(raster::kClipPoolRecords);
  std::optional<raster::RoundLightMap> round;

  Part1() {
    video::BuildSineTable(std::span<std::int16_t, video::kSineEntries>(sine));
    raster::BuildDivisionTable(raster::DivisionEntries(division));
    raster::BuildLightMap(std::span<std::uint8_t, raster::kLightMapBytes>(light));
    round = raster::RoundLightMap::Of(std::span<const std::uint8_t, raster::kLightMapBytes>(light));
    for (std::size_t i = 0; i < shade.size(); ++i) shade[i] = static_cast<std::uint8_t>(i);
    std::string problem;
    mesh = *ParseObject(ObjectTableEntries(data::kObjectTable)[0], sine, problem);
    list.resize(mesh.faces.size());
  }

  // The object moved and projected as the camera sees it at `tick`.
  Object3D Transformed(std::uint32_t tick) {
    PoseState pose;
    EvaluatePath(CameraPath(), 1, 1'101, tick, pose);
    const Object3D o{mesh.vertices, mesh.faces};
    TransformScene(pose, sine, {&o, 1}, env, raster::ScreenWindow{});
    return o;
  }

  // `drawFaces` false leaves out the faces, which shows what the rest of the frame costs.
  std::size_t Frame(std::uint32_t tick, bool drawFaces, SpanFill fill) {
    const Object3D o = Transformed(tick);
    const raster::ScreenWindow window;
    const auto sorted = SortedFaces({&o, 1}, list, buckets);
    std::memcpy(frame.data(), background.data(), 64'000);
    RasterTarget target{
        frame.data(), light.data(), shade.data(), raster::DivisionTable(division.data()), 0, fill};
    target.round = round ? &*round : nullptr;
    raster::ClipVertexPool clip(pool.data());
    FaceDrawer drawer(target, clip, window);
    const std::size_t drawn = drawFaces ? drawer.DrawDepthList(sorted, {&o, 1}) : 0;
    std::memcpy(screen.data(), frame.data(), 64'000);
    return drawn;
  }

  // The frame's geometry alone: path and transform, then as many of the classification
  // and the sort as `stages` asks (0 to 2).
  std::size_t Geometry(std::uint32_t tick, int stages) {
    const Object3D o = Transformed(tick);
    if (stages == 0) return mesh.vertices[0].u;
    const std::span<DepthEntry> listed = std::span(list).first(BuildDepthList({&o, 1}, list));
    if (stages == 2) SortDepthList(listed, buckets);
    return listed.size();
  }
};

void Frames(benchmark::State& state, bool drawFaces, SpanFill fill = ChosenSpanFill()) {
  Part1 p;
  std::uint32_t tick = 0;
  for (auto _ : state) {
    // Walk the whole flight, so close-ups and distant views are both in the average.
    benchmark::DoNotOptimize(p.Frame(tick, drawFaces, fill));
    tick = (tick + 7) % 1'101;
  }
}

void Part1Frame(benchmark::State& state) {
  Frames(state, true);
}
void Part1FrameWithoutFaces(benchmark::State& state) {
  Frames(state, false);
}
// The geometry stages: the transform alone, with the classification, and with the sort.
void Geometry(benchmark::State& state, int stages) {
  Part1 p;
  std::uint32_t tick = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.Geometry(tick, stages));
    tick = (tick + 7) % 1'101;
  }
}
void Part1Transform(benchmark::State& state) {
  Geometry(state, 0);
}
void Part1TransformAndList(benchmark::State& state) {
  Geometry(state, 1);
}
void Part1Geometry(benchmark::State& state) {
  Geometry(state, 2);
}
// The frame with the fill the round one replaces, at the AVX2 level.
void Part1FrameChunked(benchmark::State& state) {
  if (ChosenSpanFill() == SpanFill::kPixelByPixel) {
    state.SkipWithError("below the AVX2 level");
    return;
  }
  Frames(state, true, SpanFill::kChunked);
}

// Taking the light map's round model, once as part 1 starts.
void RoundLightMapBench(benchmark::State& state) {
  Bytes map(raster::kLightMapBytes);
  raster::BuildLightMap(std::span<std::uint8_t, raster::kLightMapBytes>(map));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        raster::RoundLightMap::Of(std::span<const std::uint8_t, raster::kLightMapBytes>(map)));
  }
}

void BuildLightMapBench(benchmark::State& state) {
  Bytes map(raster::kLightMapBytes);
  for (auto _ : state) {
    raster::BuildLightMap(std::span<std::uint8_t, raster::kLightMapBytes>(map));
    benchmark::DoNotOptimize(map.data());
  }
}

void BuildDivisionTableBench(benchmark::State& state) {
  std::vector<std::int32_t> table(raster::kDivisionEntries);
  for (auto _ : state) {
    raster::BuildDivisionTable(raster::DivisionEntries(table));
    benchmark::DoNotOptimize(table.data());
  }
}

BENCHMARK(CopyTwice);
BENCHMARK(Part1Frame);
BENCHMARK(Part1FrameWithoutFaces);
BENCHMARK(Part1FrameChunked);
BENCHMARK(Part1Transform);
BENCHMARK(Part1TransformAndList);
BENCHMARK(Part1Geometry);
BENCHMARK(RoundLightMapBench)->Name("RoundLightMapModel");
BENCHMARK(BuildLightMapBench)->Name("raster::BuildLightMap");
BENCHMARK(BuildDivisionTableBench)->Name("raster::BuildDivisionTable");

}  // namespace
}  // namespace tidemark::scene3d

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!tidemark::bench::ApplyFormsSwitch()) return 2;
  tidemark::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double frame = reporter.Ratio("Part1Frame", "CopyTwice");
  std::printf("part-1 frame: %.2f times two 64,000-byte copies (goal: at most 10)\n", frame);
  std::printf("  of which all but the faces: %.2f\n",
              reporter.Ratio("Part1FrameWithoutFaces", "CopyTwice"));
  std::printf("  with the chunked fill: %.2f\n", reporter.Ratio("Part1FrameChunked", "CopyTwice"));
  const double transform = reporter.Ratio("Part1Transform", "CopyTwice");
  const double listed = reporter.Ratio("Part1TransformAndList", "CopyTwice");
  std::printf("  path and transform: %.2f, classification: %.2f, sort: %.2f\n", transform,
              listed - transform, reporter.Ratio("Part1Geometry", "CopyTwice") - listed);
  std::printf("the light map's round model (once a part 1): %.0f times two copies\n",
              reporter.Ratio("RoundLightMapModel", "CopyTwice"));
  std::printf("raster::BuildLightMap: %.0f times two copies\n",
              reporter.Ratio("raster::BuildLightMap", "CopyTwice"));
  std::printf("raster::BuildDivisionTable: %.0f times two copies\n",
              reporter.Ratio("raster::BuildDivisionTable", "CopyTwice"));
  benchmark::Shutdown();
  return 0;
}
