/*
 * Checks the music clock, the numbered entries of the GUS and SB players and the option parser of
 * modplayer. The clock tests go from plain arithmetic to a clock advanced by hand and then to
 * interrupts raised by the emulated machine. The player tests build a small module, start it
 * through the harness and step it by ticks, then read back positions, volumes or sequencer state.
 * Tests for both paths make a new harness per path, so no vector, memory block or tick count
 * carries over from one player to the other.
 */
#include <gtest/gtest.h>

#include "modplayer/mod_options.h"
#include "tests/music/harness.h"

namespace tidemark::testing {
namespace {

using music::PlayerPath;

constexpr PlayerPath kBoth[] = {PlayerPath::kGus, PlayerPath::kSb};

// One note on row 0 and a jump back to order 0 on row 63, so the song never ends and tick counts
// cannot be cut short. Tests change the returned spec before building it.
ModuleSpec Simple() {
  ModuleSpec spec;
  spec.samples[1] = {100, 0, 64, 0, 0};
  spec.patterns = {{"C-2 01 ..."}};
  spec.patterns[0].resize(64);
  spec.patterns[0][63] = "--- .. B00";  // loops forever
  return spec;
}

// The index written to port 0x70 selects the register that the read of port 0x71 returns, so the
// order of the two accesses matters.
std::uint8_t RtcRegister(Harness& h, std::uint8_t index) {
  h.machine.Out(0x70, index);
  return h.machine.In(0x71);
}

// The rate is tempo * 2 / 5 rounded down: 128 gives 51.2, so 51. The SB path also keeps it within
// 30 to 80, which turns 12 into 30 and 102 into 80.
TEST(MusicClock, TicksPerSecondAndStepsFollowTheTempo) {
  const struct {
    int tempo;
    int gus;
    int sb;
  } cases[] = {{125, 50, 50}, {126, 50, 50},  {127, 50, 50}, {128, 51, 51},
               {32, 12, 30},  {255, 102, 80}, {76, 30, 30},  {203, 81, 80}};
  for (const auto& c : cases) {
    EXPECT_EQ(music::TicksPerSecond(static_cast<std::uint8_t>(c.tempo), false), c.gus) << c.tempo;
    EXPECT_EQ(music::TicksPerSecond(static_cast<std::uint8_t>(c.tempo), true), c.sb) << c.tempo;
  }
  // The step is the tick rate times 2^32 / 1024, that is 50 * 4,194,304 = 209,715,200. Added 1024
  // times, it overflows 32 bits exactly 50 times.
  EXPECT_EQ(music::TickStepFor(50), 209'715'200u);
  EXPECT_EQ(music::TickStepFor(102), 427'819'008u);
  EXPECT_EQ(music::TickStepFor(12), 50'331'648u);
}

// The clock itself over one second of interrupts: the carries are the ticks per second.
TEST(MusicClock, CarriesPer1024InterruptsMatchTheTickRate) {
  // The harness supplies just the machine here; sbLimits picks the tempo range, so SB cases run on
  // a GUS harness too.
  Harness h(PlayerPath::kGus);
  const struct {
    int tempo;
    bool sbLimits;
    int carries;
  } cases[] = {{125, false, 50},  {126, false, 50}, {127, false, 50}, {128, false, 51},
               {255, false, 102}, {32, false, 12},  {255, true, 80},  {32, true, 30}};
  for (const auto& c : cases) {
    music::MusicClock clock(h.machine, c.sbLimits, [] {});
    clock.SetTempo(static_cast<std::uint8_t>(c.tempo));
    clock.ResetPhase();
    int carries = 0;
    for (int i = 0; i < 1024; ++i) carries += clock.Advance() ? 1 : 0;
    EXPECT_EQ(carries, c.carries) << c.tempo << (c.sbLimits ? " (SB)" : " (GUS)");
  }
}

TEST(MusicClock, OneSecondOfMachineTimeGives50TicksOnBothPaths) {
  for (PlayerPath path : kBoth) {
    Harness h(path);
    ASSERT_TRUE(h.Play(Simple()));
    const int before = h.ticks;
    h.host.now = platform::kPitHz;
    h.machine.RunSoundUntil(platform::kPitHz);
    // Rate select 6 in the clock chip gives 32,768 >> 5 = 1024 interrupts per second.
    EXPECT_EQ(h.player().clock().interrupts(), 1024u);
    EXPECT_EQ(h.ticks - before, 50);
  }
}

TEST(MusicClock, InstallAndRemoveExchangeVectorAndSettings) {
  for (PlayerPath path : kBoth) {
    Harness h(path);
    // Read before Play, which replaces the vector; stop must put this same value back.
    const platform::FarPtr previous = h.machine.GetVector(0x70);
    ASSERT_TRUE(h.Play(Simple()));
    // Vector 0x70 lies at 0x70 * 4 = 0x1C0 in the interrupt table.
    EXPECT_EQ(h.machine.memory().Read32(0x1C0), h.player().clock().handler().Packed());
    // Of the three interrupt enables in register B, just the periodic one (0x40) may be on; alarm
    // and update-ended stay off.
    EXPECT_EQ(RtcRegister(h, 0x0B) & 0x70, 0x40);
    EXPECT_EQ(RtcRegister(h, 0x0A) & 0x0F, 6);
    // Bit 0 of the second interrupt controller's mask is IRQ 8, the real-time clock; 0 lets it
    // through.
    EXPECT_EQ(h.machine.In(0xA1) & 1, 0);
    h.Call(h.player().MainSlots().stop);
    EXPECT_EQ(h.machine.GetVector(0x70), previous);
    EXPECT_EQ(RtcRegister(h, 0x0B) & 0x70, 0);
    EXPECT_EQ(h.machine.In(0xA1) & 1, 1);
    const int ticks = h.ticks;
    // A further second of machine time would bring about 50 ticks if the handler were still being
    // called.
    h.host.now += platform::kPitHz;
    h.machine.RunSoundUntil(h.host.now);
    EXPECT_EQ(h.ticks, ticks);
    // Stop then start installs again, in the same order.
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(h.machine.memory().Read32(0x1C0), h.player().clock().handler().Packed());
    EXPECT_EQ(h.machine.In(0xA1) & 1, 0);
    h.RunTicks(10);
    EXPECT_GE(h.ticks, ticks + 10);
  }
}

TEST(PlayerEntries, TablesAndTheCardChoice) {
  Harness h(PlayerPath::kGus);
  EXPECT_EQ(h.players.gus.SlotCount(), 16);
  EXPECT_EQ(h.players.sb.SlotCount(), 10);
  EXPECT_EQ(h.players.gus.MainSlots().init, 1);
  EXPECT_EQ(h.players.sb.MainSlots().free, 4);
  EXPECT_EQ(h.players.ForCard(0), nullptr);
  EXPECT_EQ(h.players.ForCard(3), &h.players.gus);
  for (std::uint8_t card : {1, 2, 4}) EXPECT_EQ(h.players.ForCard(card), &h.players.sb);
  // Slots count from 0, so with 16 of them 16 is the first number out of range.
  EXPECT_FALSE(h.players.gus.Enter(16, {}).ok);
  EXPECT_FALSE(h.players.sb.Enter(-1, {}).ok);
}

// Row 64 is one past the last row, so the first tick moves on to the next order, and 255 wraps to
// 0 as a byte. The row reported afterwards is 1 while row 0 plays: it is one ahead.
TEST(PlayerEntries, GusPositionRightAfterStartIsTheOrderBeforeAndRowCount64) {
  Harness h(PlayerPath::kGus);
  ASSERT_TRUE(h.Play(Simple()));
  auto pos = h.Call(music::GusPlayer::kGetPosition);
  EXPECT_EQ(pos.values[0], 255);
  EXPECT_EQ(pos.values[1], 64);
  h.RunTicks(1);
  pos = h.Call(music::GusPlayer::kGetPosition);
  EXPECT_EQ(pos.values[0], 0);
  EXPECT_EQ(pos.values[1], 1);
}

TEST(PlayerEntries, WrongSignatureLeavesTheDefaults) {
  for (PlayerPath path : kBoth) {
    Harness h(path);
    // Both values differ from the defaults, so a refused call that still copied its configuration
    // would show up below.
    h.config.musicVolume = 100;
    h.config.firstOrder = 1;
    music::PlayerCall call;
    call.signature = 0x1234;
    call.config = &h.config;
    EXPECT_FALSE(h.Call(h.player().MainSlots().init, call).ok);
    // The volumes are the defaults on the player that got the call.
    if (path == PlayerPath::kGus) {
      EXPECT_EQ(h.players.gus.musicScale(), 255);
      EXPECT_EQ(h.Call(music::GusPlayer::kGetVolumes).values,
                (std::array<std::uint16_t, 3>{255, 255, 255}));
    } else {
      EXPECT_EQ(h.players.sb.mixVolume(), 255);
    }
    ModuleSpec spec = Simple();
    // Two order positions with different patterns, so that a first order of 1 would be visible in
    // playingOrder.
    spec.songLength = 2;
    spec.orders = {0, 1};
    spec.patterns.push_back({"C-3 01 ..."});
    ASSERT_TRUE(h.Load(BuildModule(spec)));
    ASSERT_TRUE(h.Start());
    h.RunTicks(6);
    EXPECT_EQ(h.song().playingOrder, 0);  // not the first order position of the bad call
  }
}

TEST(PlayerEntries, GusVolumesAndSetPosition) {
  Harness h(PlayerPath::kGus);
  ModuleSpec spec = Simple();
  spec.songLength = 3;
  spec.orders = {0, 0, 0};
  ASSERT_TRUE(h.Play(spec));
  music::PlayerCall v;
  v.values = {127, 200, 10};
  h.Call(music::GusPlayer::kSetVolumes, v);
  // One is added to the first volume before scaling: 128 * 200 / 256 = 100. With both at 255 the
  // result stays 255, the default scale.
  EXPECT_EQ(h.players.gus.musicScale(), (128 * 200) >> 8);
  const auto got = h.Call(music::GusPlayer::kGetVolumes);
  EXPECT_EQ(got.values[1], 200);
  h.RunTicks(3);
  music::PlayerCall p;
  // Order 2 with the top bit set as well. The channel's volume is already 0 when the call returns,
  // before another tick runs.
  p.values = {0x82};
  h.Call(music::GusPlayer::kSetPosition, p);
  EXPECT_EQ(h.ch(0).volume, 0);
  h.RunTicks(4);  // the rest of the row, then the new pattern
  EXPECT_EQ(h.song().playingOrder, 2);
  EXPECT_EQ(h.song().playingRow, 0);
}

TEST(PlayerEntries, GusSetPositionStartsRowZeroEvenAfterAPatternBreak) {
  Harness h(PlayerPath::kGus);
  ModuleSpec spec = Simple();
  spec.songLength = 2;
  spec.orders = {0, 0};
  spec.patterns[0][0] = "C-2 01 D05";
  ASSERT_TRUE(h.Play(spec));
  h.RunTicks(1);  // row 0 asks for row 5 of the next pattern
  music::PlayerCall p;
  p.values = {1};
  h.Call(music::GusPlayer::kSetPosition, p);
  // With six ticks to a row, five finish row 0 and the sixth starts the new position. Row 5 there
  // would mean the pending break had outlived the call.
  h.RunTicks(6);
  EXPECT_EQ(h.song().playingOrder, 1);
  EXPECT_EQ(h.song().playingRow, 0);
}

TEST(PlayerEntries, SbPauseFlagPausesAtTheFirstTick) {
  Harness h(PlayerPath::kSb);
  // Must be set before Play, which hands the configuration to the player.
  h.config.flags = 2;
  ASSERT_TRUE(h.Play(Simple()));
  EXPECT_EQ(h.players.sb.state(), music::PlayerState::kPrimed);
  h.RunTicks(1);
  EXPECT_EQ(h.players.sb.state(), music::PlayerState::kPaused);
  const int ticks = h.ticks;
  // At 50 ticks per second, 200 interrupts would give at least nine ticks if the sequencer were
  // running.
  for (int i = 0; i < 200; ++i) h.Interrupt();
  EXPECT_EQ(h.ticks, ticks);  // the sequencer stands still
}

TEST(PlayerEntries, FreeReturnsEveryBlockAndStopFreeAreSafeTwice) {
  for (PlayerPath path : kBoth) {
    Harness h(path);
    ASSERT_TRUE(h.Play(Simple()));
    EXPECT_GT(h.PlayerBlocks(), 0u);
    EXPECT_LT(h.LargestFree(), h.largestFreeAtStart);
    // The second round meets a player already stopped and freed, and must change nothing.
    for (int i = 0; i < 2; ++i) {
      h.Call(h.player().MainSlots().stop);
      h.Call(h.player().MainSlots().free);
    }
    EXPECT_EQ(h.PlayerBlocks(), 0u);
    EXPECT_EQ(h.LargestFree(), h.largestFreeAtStart);  // and the free blocks merged again
    // A start needs a new load: the SB start refuses, the GUS start plays nothing.
    const bool started = h.Start();
    EXPECT_EQ(started, path == PlayerPath::kGus);
    // Seven ticks reach past row 0, whose note would have set a period if the freed module were
    // still played.
    h.RunTicks(7);
    EXPECT_EQ(h.ch(0).period, 0);
  }
}

TEST(ModOptions, ParsesAndNamesTheBadOption) {
  std::string error;
  const auto o = modplayer::ParseModOptions(
      {"a.mod", "--path", "sb", "--trace", "--seconds", "2.5", "--order", "12"}, error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->path, PlayerPath::kSb);
  EXPECT_TRUE(o->trace);
  // 2.5 is exact in binary, so comparing for equality holds.
  EXPECT_EQ(o->seconds, 2.5);
  EXPECT_EQ(o->order, 12);
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } bad[] = {{{"a.mod", "--path", "awe"}, "--path"},
             {{"a.mod", "--seconds", "-1"}, "--seconds"},
             // Read as tidemark reads --until: digits (and here one point) only.
             {{"a.mod", "--seconds", "1e3"}, "--seconds"},
             {{"a.mod", "--seconds", "0x10"}, "--seconds"},
             {{"a.mod", "--seconds", " 3"}, "--seconds"},
             {{"a.mod", "--seconds", "+2"}, "--seconds"},
             {{"a.mod", "--seconds", "inf"}, "--seconds"},
             {{"a.mod", "--order", "+1"}, "--order"},
             {{"a.mod", "--seconds"}, "--seconds"},
             {{"a.mod", "--order", "128"}, "--order"},
             {{"a.mod", "--frobnicate"}, "--frobnicate"},
             {{}, "FILE"},
             {{"a.mod", "b.mod"}, "b.mod"}};
  // A refusal has to name the offending option or argument, or FILE when no module was given.
  // Order 128 is refused as out of range, not as malformed.
  for (const auto& c : bad) {
    EXPECT_FALSE(modplayer::ParseModOptions(c.args, error));
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace tidemark::testing
