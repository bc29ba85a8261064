#include "tools/soundtrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "data/assets.h"
#include "music/core/module_format.h"
#include "tests/tools/song_run.h"
#include "tools/module_samples.h"

namespace tidemark {
namespace {

using music::PlayerPath;

TEST(Soundtrack, EmbeddedBytesAreWhatTheGeneratorMakes) {
  const std::vector<std::uint8_t> made = tools::MakeSoundtrack();
  EXPECT_TRUE(
      std::equal(made.begin(), made.end(), data::kSoundtrack.begin(), data::kSoundtrack.end()))
      << "rerun make_data data/ (made " << made.size() << " bytes, embedded "
      << data::kSoundtrack.size() << ")";
}

TEST(Soundtrack, FormIsAFourChannelModuleThatLoopsOverItsLastFourPositions) {
  for (PlayerPath path : {PlayerPath::kGus, PlayerPath::kSb}) {
    testing::SongRun run(data::kSoundtrack, path);
    const music::ModuleHeader& h = run.header();
    ASSERT_EQ(h.error, music::LoadError::kNone);
    EXPECT_EQ(h.channels, 4);
    EXPECT_EQ(h.songLength, tools::kSoundtrackSongLength);
    EXPECT_EQ(h.restartPosition, 127);
    EXPECT_EQ(h.patterns, 22);
    EXPECT_LE(run.columns(), 4 * 22);
    EXPECT_EQ(h.sampleDataAt + h.sampleDataBytes, data::kSoundtrack.size());
  }
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(&data::kSoundtrack[1080]), 4), "M.K.");
}

// Every cell of the patterns in file order, with its pattern and row.
struct Placed {
  int pattern, row, channel;
  music::NoteCell cell;
};

std::vector<Placed> AllCells() {
  const music::ModuleHeader h = music::ParseModuleHeader(data::kSoundtrack, PlayerPath::kGus);
  std::vector<Placed> cells;
  for (int p = 0; p < h.patterns; ++p) {
    for (int r = 0; r < 64; ++r) {
      for (int c = 0; c < 4; ++c) {
        const std::uint8_t* b =
            &data::kSoundtrack[music::kPatternsAt + ((p * 64 + r) * 4 + c) * 4];
        cells.push_back({p, r, c, music::NoteCell::Decode(b)});
      }
    }
  }
  return cells;
}

TEST(Soundtrack, UsesItsEffectsAndOnlyTheLastPatternJumps) {
  std::set<int> effects;
  std::vector<Placed> jumps;
  const int last_pattern = data::kSoundtrack[music::kOrdersAt + tools::kSoundtrackSongLength - 1];
  for (const Placed& p : AllCells()) {
    const music::NoteCell& c = p.cell;
    if (c.effect == 0 && c.parameter == 0) continue;
    effects.insert(c.effect == 0xE ? 0xE0 | (c.parameter >> 4) : c.effect);
    if (c.effect == 0xB || c.effect == 0xD) jumps.push_back(p);
    if (c.effect == 0xF) {
      EXPECT_TRUE(c.parameter == 6 || c.parameter == 7) << int(c.parameter);
    }
    EXPECT_LE(c.sample, 17);
  }
  EXPECT_EQ(effects, (std::set<int>{0x1, 0x2, 0x3, 0x4, 0x6, 0x8, 0xA, 0xB, 0xC, 0xF, 0xEB}));
  ASSERT_EQ(jumps.size(), 1u);
  EXPECT_EQ(jumps[0].pattern, last_pattern);
  EXPECT_EQ(jumps[0].row, 63);
  EXPECT_EQ(jumps[0].cell.effect, 0xB);
  EXPECT_EQ(jumps[0].cell.parameter, tools::kSoundtrackLoopStart);
}

TEST(Soundtrack, SeventeenSamplesThreeLoopingAllFinetuneZero) {
  const music::ModuleHeader h = music::ParseModuleHeader(data::kSoundtrack, PlayerPath::kGus);
  int with_data = 0;
  int looping = 0;
  std::uint32_t bytes = 0;
  for (int s = 1; s <= 31; ++s) {
    EXPECT_EQ(data::kSoundtrack[20 + (s - 1) * 30 + 24], 0) << "finetune of sample " << s;
    if (h.samples[s].length > 0) ++with_data;
    if (h.samples[s].loopLength > 2) ++looping;
    bytes += h.samples[s].length;
  }
  EXPECT_EQ(with_data, 17);
  EXPECT_EQ(looping, 3);
  EXPECT_GT(bytes, 50'000u);
  EXPECT_LT(bytes, 64'000u);
}

// No DC, no step at either end of a one-shot, loops that join where both ends cross zero.
TEST(Soundtrack, SamplesHaveNoOffsetAndNoClicks) {
  for (const tools::ModuleSample& s : tools::MakeModuleSamples()) {
    SCOPED_TRACE(s.name);
    const std::vector<std::int8_t>& d = s.data;
    ASSERT_GE(d.size(), 64u);
    double sum = 0;
    int largest_step = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
      sum += d[i];
      if (i > 0) largest_step = std::max(largest_step, std::abs(d[i] - d[i - 1]));
    }
    EXPECT_LT(std::fabs(sum / static_cast<double>(d.size())), 1.0) << "mean";
    EXPECT_LE(std::abs(d.front()), 2);
    if (s.loopLength == 0) {
      EXPECT_LE(std::abs(d.back()), 1);
    } else {
      ASSERT_EQ(s.loopStart + s.loopLength, d.size());
      EXPECT_LE(std::abs(d[s.loopStart]), 2) << "loop start off a zero crossing";
      // The wrap from the loop's last byte to its first is no larger a step than any
      // step inside the sample.
      EXPECT_LE(std::abs(d[s.loopStart] - d.back()), largest_step);
      EXPECT_LE(std::abs(d.back()), largest_step);
    }
  }
}

// Music ticks at which each row starts, counted from the path's first tick.
std::vector<int> RowStartTicks(PlayerPath path, int rows) {
  testing::SongRun run(data::kSoundtrack, path);
  run.seq().Start(0);
  std::vector<int> starts;
  int last_row = -1;
  int last_order = -1;
  for (int tick = 0; static_cast<int>(starts.size()) < rows && tick < 8 * rows; ++tick) {
    run.seq().Tick();
    const music::SongState& s = run.seq().song;
    if (s.playingRow != last_row || s.playingOrder != last_order) {
      starts.push_back(tick);
      last_row = s.playingRow;
      last_order = s.playingOrder;
    }
  }
  return starts;
}

// The timeline ticks of the visual events and the rows of the song that play when they come:
// the end of part 1 and the page turns, then the pulses of part 3 (the first on row 768).
struct Event {
  int timelineTick;
  int row;  // counted from the song's start
};
constexpr Event kEvents[] = {
    {1101, 112},   {1258, 128},   {1415, 144},   {1572, 160},   {1729, 176},   {1867, 190},
    {2043, 208},   {2279, 232},   {2515, 256},   {2672, 272},   {2908, 296},   {3025, 308},
    {3104, 316},   {7018, 768},   {7026, 769},   {7556, 832},   {7565, 833},   {7598, 837},
    {7758, 856},   {7767, 857},   {8095, 896},   {8103, 897},   {8137, 901},   {8272, 917},
    {8288, 919},   {8777, 977},   {9349, 1045},  {10191, 1145}, {11293, 1276}, {11302, 1277},
    {11310, 1278}, {11318, 1279}, {11327, 1280}, {11335, 1281}, {11344, 1282}, {11352, 1283},
    {11360, 1284}, {11369, 1285}, {11377, 1286}, {11386, 1287}, {11394, 1288}, {11865, 1344},
    {11874, 1345}, {12404, 1408}, {12413, 1409}, {12446, 1413}, {12606, 1432}, {12615, 1433},
    {12943, 1472}, {12951, 1473}, {12985, 1477}, {13120, 1493}, {13136, 1495}, {13625, 1553},
    {14197, 1621}, {15039, 1721}, {16587, 1906}};

TEST(Soundtrack, VisualEventsFallOnDrumHits) {
  const std::vector<int> starts = RowStartTicks(PlayerPath::kGus, 1907);
  ASSERT_EQ(starts.size(), 1907u);
  const std::vector<Placed> cells = AllCells();
  for (const Event& e : kEvents) {
    SCOPED_TRACE(e.timelineTick);
    // The timeline ticks 70.068 times a second, the music 50 times. The row's hit comes
    // at most one tick after the event and at most one row before it.
    const double music_tick = e.timelineTick * 50.0 / 70.068;
    const double lead = music_tick - starts[e.row];
    const double row_ticks = e.row < tools::kSoundtrackSpeed7Rows ? 7 : 6;
    EXPECT_GE(lead, -1.0);
    EXPECT_LE(lead, row_ticks);
    const int order = e.row / 64;
    const int pattern = data::kSoundtrack[music::kOrdersAt + order];
    const music::NoteCell& drum = cells[(pattern * 64 + e.row % 64) * 4].cell;
    EXPECT_NE(drum.sample, 0) << "no drum hit on row " << e.row;
  }
  EXPECT_EQ(starts[tools::kSoundtrackSpeed7Rows] - starts[tools::kSoundtrackSpeed7Rows - 1], 7);
  EXPECT_EQ(starts[tools::kSoundtrackSpeed7Rows + 1] - starts[tools::kSoundtrackSpeed7Rows], 6);
}

// An estimate of the SB path's mix over the whole song and two rounds of its loop.
TEST(Soundtrack, SbMixSaturatesRarely) {
  testing::SongRun run(data::kSoundtrack, PlayerPath::kSb);
  ASSERT_NE(run.sb(), nullptr);
  run.sb()->Start(0);
  const int ticks = 7 * 400 + 6 * (34 * 64 - 400) + 2 * 6 * 4 * 64;
  const testing::MixLevels l = testing::EstimateSbMix(*run.sb(), run, ticks, 22'000);
  const double share = static_cast<double>(l.saturated) / static_cast<double>(l.samples);
  std::printf(
      "SB mix estimate: peak %d/128, RMS %.1f/128 (%.1f dBFS), saturated %.3f%%, largest sum "
      "%d\n",
      l.peak, l.rms, 20 * std::log10(l.rms / 128), 100 * share, l.largestSum);
  EXPECT_LT(share, 0.005);
  EXPECT_GT(l.rms, 16.0);  // loud enough to be heard above the 8-bit floor
}

}  // namespace
}  // namespace tidemark
