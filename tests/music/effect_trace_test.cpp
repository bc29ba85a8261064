// The sequencer of each path over a module that uses every effect, one text line per tick,
// compared line by line with the trace kept beside this file. With TIDEMARK_REWRITE_TRACES=1
// the test writes the traces instead; a rewritten trace is reviewed line by line before it
// is committed (DESIGN.md, Testing).
//
// The sequencer runs alone, on the music clock's carries as in the player's interrupt, so
// the trace holds what the sequencer hands to the output stage and nothing the output stage
// does to it: after each tick the GUS path's hand-off is made as the voice passes make it
// (trigger None, start offset 0, the wanted pan applied); the SB path's mixer does not run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "music/core/period_table.h"
#include "tests/music/harness.h"

namespace tidemark::testing {
namespace {

using music::PlayerPath;

// The trace ends when the song, restarted at order position 1, reaches its row 2.
constexpr int kRestartOrder = 1;
constexpr int kLastRowAfterRestart = 1;
// More than the song takes to get there on either path.
constexpr int kTickLimit = 1000;

std::string TracePath(PlayerPath path) {
  return std::string(TIDEMARK_SOURCE_DIR) + "/tests/music/traces/every_effect_" +
         (path == PlayerPath::kGus ? "gus" : "sb") + ".txt";
}

char TriggerLetter(music::TriggerKind t) {
  switch (t) {
    case music::TriggerKind::kNone:
      return '-';
    case music::TriggerKind::kSampleGiven:
      return 'S';
    case music::TriggerKind::kNewNote:
      return 'N';
  }
  return '?';
}

std::string Sample(std::uint8_t s) {
  char b[4];
  if (s == 0) return "--";
  std::snprintf(b, sizeof b, "%02u", s);
  return b;
}

std::string SongPart(std::uint32_t irq, const music::SongState& s) {
  char b[96];
  std::snprintf(b, sizeof b, "irq %5u ord %u row %2u tick %2u spd %2u bpm %3u sync %u/%02X", irq,
                s.playingOrder, s.playingRow, s.tickInRow, s.speed, s.tempo, s.SyncCount,
                s.SyncValue);
  return b;
}

// sample/previous sample, period>target, volume/previous volume, effect, frequency,
// trigger, start offset, loop or end, pan.
std::string GusChannel(const music::GusChannelState& ch) {
  const music::VoiceRecord& v = ch.voice;
  char b[128];
  std::snprintf(b, sizeof b, " | %s/%s %3u>%3u v%2u/%2u %X%02X f%4u %c o%4u %c%4u p%2u",
                Sample(ch.sampleNumber).c_str(), Sample(ch.previousSampleNumber).c_str(), ch.period,
                ch.targetPeriod, ch.volume, v.previousVolume, ch.effect, ch.parameter, v.frequency,
                TriggerLetter(v.trigger), v.startOffset, v.loop ? 'l' : 'e', v.playEnd, v.pan);
  return b;
}

// sample, period>target, volume/output volume, effect, note code, step, whether a sample
// sounds, position, end, loop.
std::string SbChannel(const music::SbChannelState& ch) {
  const music::MixChannel& m = ch.mix;
  char b[128];
  std::snprintf(b, sizeof b, " | %s %3u>%3u v%2u/%2u %X%02X n%3u s%5u %c@%4u e%4u l%4u-%4u",
                Sample(ch.sampleNumber).c_str(), ch.period, ch.targetPeriod, ch.volume, m.volume,
                ch.effect, ch.parameter, ch.note, m.step, m.sample != 0 ? '+' : '-', m.position,
                m.end, m.loopStart, m.loopEnd);
  return b;
}

// The GUS path's hand-off as the voice passes make it between two ticks.
void HandOff(music::GusSequencer& seq) {
  for (music::GusChannelState& ch : seq.channels) {
    ch.voice.trigger = music::TriggerKind::kNone;
    ch.voice.startOffset = 0;
    ch.voice.pan = ch.voice.wantedPan;
  }
}
void HandOff(music::SbSequencer&) {}

std::string ChannelsOf(const music::GusSequencer& seq) {
  std::string line;
  for (int c = 0; c < seq.channelCount(); ++c) line += GusChannel(seq.channels[c]);
  return line;
}
std::string ChannelsOf(const music::SbSequencer& seq) {
  std::string line;
  for (int c = 0; c < seq.channelCount(); ++c) line += SbChannel(seq.channels[c]);
  return line;
}

template <typename PathSequencer>
std::vector<std::string> Trace(PlayerPath path) {
  Harness h(path);
  EXPECT_TRUE(h.Init());
  EXPECT_TRUE(h.Load(BuildModule(EveryEffectModule()))) << music::Describe(h.player().loadError());
  music::MusicClock clock(h.machine, path == PlayerPath::kSb, [] {});
  PathSequencer seq(h.player().module(), clock);
  if constexpr (std::is_same_v<PathSequencer, music::SbSequencer>) {
    seq.SetStepNumerator(music::StepNumeratorFor(22'000));
  }
  seq.Start(0);
  std::vector<std::string> lines;
  bool restarted = false;
  for (std::uint32_t irq = 1; lines.size() < kTickLimit; ++irq) {
    if (!clock.Advance()) continue;
    const std::uint8_t order_before = seq.song.playingOrder;
    seq.Tick();
    restarted = restarted ||
                (order_before > seq.song.playingOrder && seq.song.playingOrder == kRestartOrder);
    if (restarted && seq.song.playingRow > kLastRowAfterRestart) break;
    lines.push_back(SongPart(irq, seq.song) + ChannelsOf(seq));
    HandOff(seq);
  }
  return lines;
}

std::vector<std::string> ReadLines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(EffectTrace, EveryEffectTickByTickOnBothPaths) {
  const bool rewrite = std::getenv("TIDEMARK_REWRITE_TRACES") != nullptr &&
                       std::string(std::getenv("TIDEMARK_REWRITE_TRACES")) == "1";
  for (PlayerPath path : {PlayerPath::kGus, PlayerPath::kSb}) {
    const std::vector<std::string> got = path == PlayerPath::kGus
                                             ? Trace<music::GusSequencer>(path)
                                             : Trace<music::SbSequencer>(path);
    const std::string file = TracePath(path);
    if (rewrite) {
      std::ofstream out(file);
      for (const std::string& line : got) out << line << '\n';
      ASSERT_TRUE(out.good()) << "cannot write " << file;
      continue;
    }
    const std::vector<std::string> want = ReadLines(file);
    ASSERT_EQ(want.size(), got.size()) << file << " (TIDEMARK_REWRITE_TRACES=1 rewrites it)";
    int reported = 0;
    for (std::size_t i = 0; i < got.size() && reported < 10; ++i) {
      if (got[i] == want[i]) continue;
      ++reported;
      ADD_FAILURE() << file << ":" << i + 1 << "\n  want " << want[i] << "\n  got  " << got[i];
    }
  }
}

}  // namespace
}  // namespace tidemark::testing
