/*
 * Plays small modules through the GUS and SB paths of the player and compares channel, song and
 * output state with the values expected of each path. OnePattern builds a module from rows of
 * text, a Harness plays it on one path, and RunTo advances it to a chosen row and tick before
 * anything is read. The paths read their first row five ticks apart, so TickOf converts a song
 * position into a tick count for the path in hand. Ticks accumulate in the Harness, so a test has
 * to ask for its positions in rising order. The last tests check the period and frequency tables
 * directly, without a player.
 */
#include <gtest/gtest.h>

#include <functional>

#include "music/core/period_table.h"
#include "tests/music/harness.h"

namespace tidemark::testing {
namespace {

using music::PlayerPath;

constexpr PlayerPath kBoth[] = {PlayerPath::kGus, PlayerPath::kSb};
const music::FrequencyTable kFrequency;
// The default output rate of the sound settings.
const std::uint32_t kStepNumerator = music::StepNumeratorFor(22'000);

int F(int period) {
  return kFrequency[period];
}
// Uses the player's own step function, so the expected values carry the same rounding as the
// mixer. They match only while the harness plays at the 22,000 rate behind kStepNumerator.
int S(int period) {
  return music::MixStep(kStepNumerator, period);
}

// The tick (counted from start, first = 1) that reads `row` of the first pattern at speed
// 6: the GUS path reads row 0 on the first tick, the SB path on the sixth.
int TickOf(PlayerPath path, int row, int tick_in_row) {
  // Row 1, tick 5 is tick 12 on the GUS path and 17 on the SB path. The sum knows nothing of speed
  // changes, jumps or delays: where a module has them, `row` is just a number of six-tick lengths
  // since the first row.
  return (path == PlayerPath::kGus ? 1 : 6) + 6 * row + tick_in_row;
}

void RunTo(Harness& h, PlayerPath path, int row, int tick_in_row) {
  // The target is absolute while RunTicks takes a count, so the ticks already run are taken off. A
  // position already passed would give a negative count.
  h.RunTicks(TickOf(path, row, tick_in_row) - h.ticks);
}

// Sample 1 is 1,000 bytes long with volume 64, the two numbers that the volume and offset
// expectations rest on. Restart 0 lets the song loop, where 127 would end it.
ModuleSpec OnePattern(std::vector<std::string> rows) {
  ModuleSpec spec;
  spec.samples[1] = {1000, 0, 64, 0, 0};
  spec.patterns = {std::move(rows)};
  spec.restart = 0;
  return spec;
}

// The pitch the output stage receives: the frequency word (GUS) or the mixer step (SB).
int Pitch(Harness& h, PlayerPath path, int c) {
  return path == PlayerPath::kGus ? h.gusCh(c).voice.frequency : h.sbCh(c).mix.step;
}

// One module, the position to run to, and the value `probe` must then return on each path. Equal
// `gus` and `sb` values pin down behaviour the paths share.
struct PathCase {
  const char* name;
  ModuleSpec spec;
  int row;
  int tickInRow;
  std::function<int(Harness&, PlayerPath)> probe;
  int gus;
  int sb;
};

std::vector<PathCase> PathCases() {
  auto volume = [](Harness& h, PlayerPath) { return int{h.ch(0).volume}; };
  auto period = [](Harness& h, PlayerPath) { return int{h.ch(0).period}; };
  auto pitch = [](Harness& h, PlayerPath p) { return Pitch(h, p, 0); };
  // Packs the position into one number: 163 is order 1, row 63.
  auto where = [](Harness& h, PlayerPath) {
    return h.song().playingOrder * 100 + h.song().playingRow;
  };
  ModuleSpec three = OnePattern({});
  three.songLength = 3;
  three.orders = {0, 1, 2};
  // The break to row 5 stands in the first channel and the jump to order 2 in the second. The SB
  // path lands on 200, order 2 row 0, so the later jump drops the break's row; the GUS path keeps
  // it and lands on 205. With the channels swapped below, both give 205.
  three.patterns = {{"--- .. D05 | --- .. B02"}, {}, {}};
  ModuleSpec three_reversed = three;
  three_reversed.patterns[0] = {"--- .. B02 | --- .. D05"};
  // EA1 raises the volume by one each time the row's tick-0 effects run. Sample 2 starts at 32, so
  // one run gives 33, and the row plus the two repeats of EE2 give 35.
  ModuleSpec delayed = OnePattern({"--- .. ... | C-2 02 EA1 | --- .. EE2"});
  delayed.samples[2] = {1000, 0, 32, 0, 0};
  // D70 asks for row 70, beyond the 64 rows of a pattern, so each path has to settle on some row
  // of order 1.
  ModuleSpec two = OnePattern({"--- .. D70"});
  two.songLength = 2;
  two.orders = {0, 1};
  two.patterns.push_back({});
  // Tick 5 is the last of a six-tick row, so slides have then run five times, on ticks 1 to 5. For
  // 681 from volume 10 the GUS path adds 8 - 1 = 7 each time and reaches 45, while the SB path
  // adds 8 and reaches 50. For 619 from 40 the GUS path loses 8 a tick and ends at 0, while the SB
  // path gains 1 and ends at 45.
  return {
      {"first row", OnePattern({"C-2 01 ..."}), 0, 0, period, 428, 428},
      {"period 62: nearest note vs first note not above", OnePattern({"62 01 ..."}), 0, 0, period,
       63, 60},
      {"period 59 goes to the last note on both", OnePattern({"59 01 ..."}), 0, 0, period, 56, 56},
      {"611 slides by x - y vs by x", OnePattern({"C-2 01 C20", "--- .. 611"}), 1, 5, volume, 32,
       37},
      {"681 from 10", OnePattern({"C-2 01 C0A", "--- .. 681"}), 1, 5, volume, 45, 50},
      {"619 from 40", OnePattern({"C-2 01 C28", "--- .. 619"}), 1, 5, volume, 0, 45},
      {"581 from 10", OnePattern({"C-2 01 C0A", "--- .. 581"}), 1, 5, volume, 45, 50},
      {"arpeggio then an empty row keeps its pitch on the GUS path only",
       OnePattern({"C-2 01 047", ""}), 1, 5, pitch, F(285), S(428)},
      {"arpeggio tick 1 plays +x", OnePattern({"C-2 01 047"}), 0, 1, pitch, F(339), S(339)},
      {"vibrato first tick: GUS one step ahead and upward", OnePattern({"C-2 01 448"}), 0, 1, pitch,
       F(422), S(428)},
      {"vibrato second tick: opposite signs", OnePattern({"C-2 01 448"}), 0, 2, pitch, F(417),
       S(434)},
      {"Dxy of 64 or more: row 63 vs row 0", two, 1, 0, where, 163, 100},
      {"jump then break in later channel", three, 1, 0, where, 205, 200},
      {"break then jump in later channel", three_reversed, 1, 0, where, 205, 205},
      {"EC0: nothing vs silence at once", OnePattern({"C-2 01 EC0"}), 0, 0, volume, 64, 0},
      {"EC2 cuts at tick 2 on both (volume)", OnePattern({"C-2 01 EC2"}), 0, 2, volume, 64, 0},
      {"EC2 cuts at tick 2 on both (period)", OnePattern({"C-2 01 EC2"}), 0, 2, period, 0, 428},
      {"9xx past the sample's end: last byte vs silence", OnePattern({"C-2 01 905"}), 0, 0,
       [](Harness& h, PlayerPath p) {
         // 905 asks for offset 5 * 256 = 1,280 in a sample of 1,000 bytes. The GUS start is held
         // at the last byte, 999; on the SB path an end of 0 leaves nothing to mix.
         return p == PlayerPath::kGus ? int{h.gusCh(0).voice.startOffset} : int{h.sbCh(0).mix.end};
       },
       999, 0},
      {"note delay: the SB path takes the period at the row", OnePattern({"C-2 01 ED2"}), 0, 1,
       period, 0, 428},
      {"note delay: both play the note at its tick", OnePattern({"C-2 01 ED2"}), 0, 2, period, 428,
       428},
      {"portamento up limit: row end vs 113", OnePattern({"C-3 01 1FF"}), 0, 1, period, 56, 113},
      {"E1y changes the pitch once, on the first tick", OnePattern({"C-2 01 ...", "--- .. E14"}), 1,
       5, period, 424, 424},
      {"tone portamento downward stops at the target", OnePattern({"C-2 01 ...", "B-1 .. 30A"}), 1,
       5, period, 453, 453},
      {"3xx takes only the target", OnePattern({"C-2 01 ...", "B-1 .. 300"}), 1, 0, period, 428,
       428},
      {"sync marker at speed 1 counts on the GUS path only",
       OnePattern({"--- .. F01 | --- .. 805"}), 0, 3,
       [](Harness& h, PlayerPath) { return int{h.song().SyncCount}; }, 1, 0},
      // TickStep = ticks per second * 2^32 / 1,024.
      {"F20 sets tempo 32: 12 ticks a second vs 30", OnePattern({"--- .. F20"}), 0, 0,
       [](Harness& h, PlayerPath) { return static_cast<int>(h.player().clock().TickStep); },
       50'331'648, 125'829'120},
      {"FFF: 102 ticks a second vs 80", OnePattern({"--- .. FFF"}), 0, 0,
       [](Harness& h, PlayerPath) { return static_cast<int>(h.player().clock().TickStep); },
       427'819'008, 335'544'320},
      {"EE repeats the row and its tick-0 effects on the SB path only", delayed, 3, 0,
       [](Harness& h, PlayerPath) { return int{h.ch(1).volume}; }, 33, 35},
  };
}

TEST(Sequencer, PathDifferences) {
  for (const PathCase& c : PathCases()) {
    for (PlayerPath path : kBoth) {
      // A new harness for each case and path, so no channel state or tick count carries over.
      Harness h(path);
      ASSERT_TRUE(h.Play(c.spec)) << c.name;
      RunTo(h, path, c.row, c.tickInRow);
      EXPECT_EQ(c.probe(h, path), path == PlayerPath::kGus ? c.gus : c.sb)
          << c.name << (path == PlayerPath::kGus ? " (GUS)" : " (SB)");
    }
  }
}

TEST(Sequencer, FirstRowIsReadOnTheFirstTickGusAndTheSixthSb) {
  for (PlayerPath path : kBoth) {
    Harness h(path);
    ASSERT_TRUE(h.Play(OnePattern({"C-2 01 ..."})));
    const int first = TickOf(path, 0, 0);
    // Stops one tick short of the first row, where the period must still be 0, so a row read too
    // early fails as surely as one read late.
    h.RunTicks(first - 1 - h.ticks);
    EXPECT_EQ(h.ch(0).period, 0);
    h.RunTicks(1);
    EXPECT_EQ(h.ch(0).period, 428);
    EXPECT_EQ(h.song().tickInRow, 0);
  }
}

// At speed 1 a row has only its tick 0, and A04 slides on the later ticks, so the volume stays at
// 64. Each tick reads a row, which is why five ticks after row 0 the song is at row 5.
TEST(Sequencer, SpeedOneRunsNoTickActions) {
  for (PlayerPath path : kBoth) {
    Harness h(path);
    ASSERT_TRUE(h.Play(OnePattern({"C-2 01 F01 | C-2 01 A04", "--- .. ... | --- .. A04"})));
    h.RunTicks(TickOf(path, 0, 0) + 5 - h.ticks);
    EXPECT_EQ(h.ch(1).volume, 64);
    EXPECT_EQ(h.song().playingRow, 5);
  }
}

// 902 starts the note 2 * 256 = 512 bytes into the sample and C10 lowers the volume to 16, so a
// volume of 64 on row 2 can only come from the sample number there.
TEST(Sequencer, SampleWithoutNoteResetsVolumeWithoutRestart) {
  for (PlayerPath path : kBoth) {
    Harness h(path);
    ASSERT_TRUE(h.Play(OnePattern({"C-2 01 902", "--- .. C10", "--- 01 ..."})));
    RunTo(h, path, 2, 0);
    EXPECT_EQ(h.ch(0).volume, 64);
    EXPECT_EQ(h.ch(0).period, 428);
    if (path == PlayerPath::kGus) {
      EXPECT_EQ(h.gusCh(0).voice.trigger, music::TriggerKind::kSampleGiven);
    } else {
      // Not restarted: the mixer has moved it on from where the offset put it.
      EXPECT_GE(h.sbCh(0).mix.position, 512);
    }
  }
}

TEST(Sequencer, RestartByte127EndsTheSongAndAJumpBackLoopsIt) {
  for (PlayerPath path : kBoth) {
    Harness h(path);
    ModuleSpec spec = OnePattern({"C-2 01 ..."});
    spec.restart = 127;
    ASSERT_TRUE(h.Play(spec));
    // Row 64 is one past the pattern's last, the point at which the single order is used up and
    // the restart byte decides.
    h.RunTicks(TickOf(path, 64, 0) - h.ticks);
    EXPECT_TRUE(h.song().ended);
    for (int i = 0; i < 6; ++i) h.Interrupt();
    if (path == PlayerPath::kGus) {
      EXPECT_EQ(h.ch(0).volume, 0);  // rows are still read, but the voice pass clears them
    } else {
      EXPECT_EQ(h.players.sb.state(), music::PlayerState::kEnded);
      EXPECT_EQ(h.sbCh(0).mix.sample, 0u);
    }

    // The restart byte is still 127 here, but the last row of order 1 jumps to order 1 itself, so
    // the end of the song is never reached. Five pattern lengths are one pass of order 0 and four
    // of order 1.
    Harness looped(path);
    spec.songLength = 2;
    spec.orders = {0, 1};
    spec.patterns.push_back({});
    // Padded with empty rows so that row 63 exists to be assigned.
    spec.patterns[1].resize(64);
    spec.patterns[1][63] = "--- .. B01";
    ASSERT_TRUE(looped.Play(spec));
    looped.RunTicks(TickOf(path, 64 * 5, 0) - looped.ticks);
    EXPECT_FALSE(looped.song().ended);
    EXPECT_EQ(looped.song().playingOrder, 1);
  }
}

TEST(Sequencer, RestartReadsTheNextRowAtOnceGusAndSixTicksLaterSb) {
  // Order 0 sets speed 3 and breaks; order 1 breaks at once, past the song's end, back to
  // the restart position 1 with speed 6.
  ModuleSpec spec = OnePattern({"--- .. F03 | --- .. D00"});
  spec.songLength = 2;
  spec.restart = 1;
  spec.orders = {0, 1};
  spec.patterns.push_back({"--- .. D00"});
  for (PlayerPath path : kBoth) {
    Harness h(path);
    ASSERT_TRUE(h.Play(spec));
    std::vector<int> row_ticks;
    while (row_ticks.size() < 4) {
      h.RunTicks(1);
      if (h.song().tickInRow == 0) row_ticks.push_back(h.ticks);
    }
    // The paths part at the first row of order 1: it lasts three ticks on the GUS path (4 to 7),
    // where speed 6 shows from the next row on, but six on the SB path (9 to 15).
    if (path == PlayerPath::kGus) {
      EXPECT_EQ(row_ticks, (std::vector<int>{1, 4, 7, 13}));
    } else {
      EXPECT_EQ(row_ticks, (std::vector<int>{6, 9, 15, 21}));
    }
  }
}

TEST(Sequencer, PatternLoopInsideAPatternDelayRunsAgainOnEveryRepetitionSb) {
  Harness h(PlayerPath::kSb);
  ASSERT_TRUE(h.Play(OnePattern({"--- .. E60", "C-2 01 E62 | --- .. EE1", "", ""})));
  std::vector<int> rows;
  for (int i = 0; i < 8; ++i) {
    // Here `i` counts row lengths of six ticks, not row numbers, since the loop and the delay make
    // the song revisit rows.
    RunTo(h, PlayerPath::kSb, i, 0);
    rows.push_back(h.song().playingRow);
  }
  // Row 1 plays twice (delay), its loop jumps back each time the E6 runs.
  EXPECT_EQ(rows, (std::vector<int>{0, 1, 1, 0, 1, 1, 0, 1}));

  Harness g(PlayerPath::kGus);
  ASSERT_TRUE(g.Play(OnePattern({"--- .. E60", "C-2 01 E62 | --- .. EE1", "", ""})));
  RunTo(g, PlayerPath::kGus, 3, 0);
  // Three row lengths bring the GUS path to row 3, so it neither looped nor held row 1.
  EXPECT_EQ(g.song().playingRow, 3);
}

// A marker is counted once per row it stands in, named by the row's own order position and
// row: a jump in an earlier channel of the same row, or a pattern delay holding
// the row, must not change which row that is.
TEST(Sequencer, SyncMarkerCountsByTheRowItStandsIn) {
  ModuleSpec jump_first = OnePattern({"--- .. B01 | --- .. 801"});
  jump_first.songLength = 2;
  // Both order positions play the same pattern, so the one marker stands in two rows that differ
  // only by order.
  jump_first.orders = {0, 0};
  ModuleSpec marker_first = jump_first;
  marker_first.patterns[0] = {"--- .. 801 | --- .. B01"};
  const struct {
    const char* name;
    ModuleSpec spec;
    int gus;
    int sb;
  } cases[] = {
      // Order 0 row 0, then order 1 row 0 over and over: two distinct rows.
      {"jump before the marker", jump_first, 2, 2},
      {"jump after the marker", marker_first, 2, 2},
      // Row 0 is played twice on the SB path: still one row.
      {"marker in a delayed row", OnePattern({"--- .. 801 | --- .. EE1"}), 1, 1},
  };
  for (const auto& c : cases) {
    for (PlayerPath path : kBoth) {
      Harness h(path);
      ASSERT_TRUE(h.Play(c.spec)) << c.name;
      // Four row lengths have begun by now. In the jump cases the marker has been read once in
      // order 0 and three times in order 1, yet must count as 2.
      RunTo(h, path, 3, 0);
      EXPECT_EQ(h.song().SyncCount, path == PlayerPath::kGus ? c.gus : c.sb)
          << c.name << (path == PlayerPath::kGus ? " (GUS)" : " (SB)");
    }
  }
}

// At 125 bpm there are 50 ticks a second, so one falls due every 1,024 / 50 = 20.48 clock
// interrupts; rounding up gives the 21, 41, 62 and 82 in the trace. F02 makes each row two ticks
// long, so the slides of A01 and 102 show once each, on tick 1: 64 to 63 and 428 to 426.
TEST(Sequencer, TraceOfAShortSequence) {
  Harness h(PlayerPath::kGus);
  ASSERT_TRUE(h.Play(OnePattern({"C-2 01 F02 | E-2 01 A01", "--- .. 102 | --- 01 C08"})));
  h.RunTicks(4);
  const std::vector<std::string> want = {
      "irq    21 ord   0 row  0 tick  0 spd  2 bpm 125 | 01  428 64 F02 | 01  339 64 A01 | --    0 "
      " 0 000 | --    0  0 000",
      "irq    41 ord   0 row  0 tick  1 spd  2 bpm 125 | 01  428 64 F02 | 01  339 63 A01 | --    0 "
      " 0 000 | --    0  0 000",
      "irq    62 ord   0 row  1 tick  0 spd  2 bpm 125 | 01  428 64 102 | 01  339  8 C08 | --    0 "
      " 0 000 | --    0  0 000",
      "irq    82 ord   0 row  1 tick  1 spd  2 bpm 125 | 01  426 64 102 | 01  339  8 C08 | --    0 "
      " 0 000 | --    0  0 000",
  };
  EXPECT_EQ(h.lines, want);
}

// 832 lies midway between 856 and 808 and goes to the higher note, 1; 58 does the same between 60
// and 56. 59 is nearer to 60 but still gives note 47. Periods off either end of the table go to
// its first or last note.
TEST(PeriodLookup, NearestNoteTiesGoHigherAnd59GoesToTheLastNote) {
  const struct {
    int period, note;
  } cases[] = {{900, 0}, {856, 0}, {832, 1}, {62, 45}, {61, 46},  {60, 46},
               {59, 47}, {58, 47}, {56, 47}, {20, 47}, {429, 12}, {0, 47}};
  for (const auto& c : cases) EXPECT_EQ(music::NearestNote(c.period), c.note) << c.period;
  // The lowest period in this row is 56, so nothing is at or below 55 and the result is kNotes,
  // one past the last index.
  EXPECT_EQ(music::FirstNoteNotAbove(music::PeriodTable[0], 55), music::kNotes);
  EXPECT_EQ(music::PeriodTable[0][36], 107);
  EXPECT_EQ(music::PeriodTable[15][47], 57);
}

// Halving the period doubles the word up to rounding: 174, 348, 697. Periods outside the table's
// range, such as 53 and 909, read as 0.
TEST(PeriodLookup, FrequencyTableValues) {
  EXPECT_EQ(F(856), 174);
  EXPECT_EQ(F(428), 348);
  EXPECT_EQ(F(214), 697);
  EXPECT_EQ(F(113), 1320);
  EXPECT_EQ(F(54), 2762);
  EXPECT_EQ(F(53), 0);
  EXPECT_EQ(F(0), 0);
  EXPECT_EQ(F(909), 0);
}

}  // namespace
}  // namespace tidemark::testing
