/*
 * Builds module images from text specs, damages some of them, and checks what header parsing and
 * loading make of them on the GUS and SB paths. The header tests call ParseModuleHeader alone and
 * need no machine. The load tests use a new Harness per path, which must run Init before Load, and
 * read the result from the player's module, the card or the machine's memory. Failure cases are
 * table rows that pair a change to the image with the reason expected on each path; after every
 * row the DOS memory must be as it was before Init.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "music/core/loaded_module.h"
#include "music/core/period_table.h"
#include "tests/music/harness.h"

namespace tidemark::testing {
namespace {

using music::LoadError;
using music::PlayerPath;

constexpr PlayerPath kBoth[] = {PlayerPath::kGus, PlayerPath::kSb};

TEST(ModuleHeader, SampleFieldsAreLimitedAsTheFormatSays) {
  ModuleSpec spec;
  spec.samples[1] = {2, 0x13, 80, 0, 0};  // one word: empty
  // Finetune keeps its low four bits, 0x13 to 3, and volume stops at 64, here from 80. Only sample
  // 2 adds to the data total, hence 100.
  spec.samples[2] = {100, 0x13, 80, 10, 20};
  const auto image = BuildModule(spec);
  const auto h = music::ParseModuleHeader(image, PlayerPath::kGus);
  ASSERT_EQ(h.error, LoadError::kNone);
  EXPECT_EQ(h.samples[1].length, 0);
  EXPECT_EQ(h.samples[2].length, 100);
  EXPECT_EQ(h.samples[2].finetune, 3);
  EXPECT_EQ(h.samples[2].volume, 64);
  EXPECT_EQ(h.samples[2].loopStart, 10);
  EXPECT_EQ(h.samples[2].loopLength, 20);
  EXPECT_EQ(h.sampleDataBytes, 100u);
}

TEST(ModuleHeader, OrderEntriesPastTheSongLengthCountForThePatterns) {
  ModuleSpec spec;
  spec.songLength = 1;
  // The 2 lies at order position 4, outside a song of length 1, yet it makes three patterns.
  // Sample data then starts at 1084 + 3 * 1024 = 4156; counting only the played entry would take
  // pattern data for samples.
  spec.orders = {0, 0, 0, 0, 2};
  const auto image = BuildModule(spec);
  const auto h = music::ParseModuleHeader(image, PlayerPath::kGus);
  EXPECT_EQ(h.patterns, 3);
  EXPECT_EQ(h.sampleDataAt, 1084u + 3 * 1024);
}

TEST(ModuleLoad, AnOrderEntryOf255GivesTheLargest256Patterns) {
  ModuleSpec spec;
  spec.orders.assign(128, 0);
  // The highest entry plus one is the pattern count: 255 + 1 = 256. Equal columns are stored once,
  // so all of these take a single column.
  spec.orders[127] = 255;
  for (auto path : kBoth) {
    Harness h(path);
    ASSERT_TRUE(h.Init());
    ASSERT_TRUE(h.Load(BuildModule(spec))) << music::Describe(h.player().loadError());
    EXPECT_EQ(h.player().module().store.columns, 1);  // 256 empty patterns, one column
  }
}

TEST(ModuleHeader, EveryTruncationOfAValidImageIsRefused) {
  ModuleSpec spec;
  spec.samples[1] = {40, 0, 64, 0, 0};
  spec.samples[3] = {6, 0, 64, 0, 0};
  const auto image = BuildModule(spec);
  for (auto path : kBoth) {
    // The whole image must pass first, so that each refusal below comes from the cut alone.
    ASSERT_EQ(music::ParseModuleHeader(image, path).error, LoadError::kNone);
    for (std::size_t n = 0; n < image.size(); ++n) {
      const std::vector<std::uint8_t> cut(image.begin(), image.begin() + n);
      EXPECT_NE(music::ParseModuleHeader(cut, path).error, LoadError::kNone) << n;
    }
  }
}

struct FailureCase {
  const char* name;
  // Gets both the spec and the built image: a change either edits bytes in place or alters the
  // spec and builds the image anew. It is a plain function pointer, so the lambdas must not
  // capture.
  void (*change)(ModuleSpec&, std::vector<std::uint8_t>&);
  LoadError gus;
  LoadError sb;
};

const FailureCase kFailures[] = {
    {"short header", [](ModuleSpec&, std::vector<std::uint8_t>& image) { image.resize(1083); },
     LoadError::kShortHeader, LoadError::kShortHeader},
    {"short patterns",
     [](ModuleSpec&, std::vector<std::uint8_t>& image) { image.resize(1084 + 1023); },
     LoadError::kShortPatterns, LoadError::kShortPatterns},
    {"short samples", [](ModuleSpec&, std::vector<std::uint8_t>& image) { image.pop_back(); },
     LoadError::kShortSamples, LoadError::kShortSamples},
    {"tag outside the table",
     [](ModuleSpec&, std::vector<std::uint8_t>& image) { image[1083] = '!'; },
     LoadError::kUnknownTag, LoadError::kUnknownTag},
    // A packed file: its "sample lengths" are whatever it holds there.
    {"packed file with a sample field past 16 bits",
     [](ModuleSpec&, std::vector<std::uint8_t>& image) {
       // The first sample's length is at 20 + 22, high byte first, and counts words: 0xFFFF is
       // 131,070 bytes. The tag must be refused before that length is judged.
       std::memcpy(image.data() + 1080, "PP20", 4);
       image[20 + 22] = 0xFF;
       image[20 + 23] = 0xFF;
     },
     LoadError::kUnknownTag, LoadError::kUnknownTag},
    {"6CHN on the SB path",
     [](ModuleSpec& s, std::vector<std::uint8_t>& image) {
       s.tag = "6CHN";
       s.channels = 6;
       image = BuildModule(s);
     },
     LoadError::kNone, LoadError::kTagNotServed},
    {"sample of 65,536 bytes",
     [](ModuleSpec&, std::vector<std::uint8_t>& image) {
       // 0x8000 words are 65,536 bytes, one more than 16 bits hold. The image still has data for
       // just 64, so the length limit has to be checked before the missing data.
       image[20 + 22] = 0x80;  // 32,768 words
       image[20 + 23] = 0x00;
     },
     LoadError::kSampleTooLong, LoadError::kSampleTooLong},
    {"song length 0", [](ModuleSpec&, std::vector<std::uint8_t>& image) { image[950] = 0; },
     LoadError::kBadSongLength, LoadError::kBadSongLength},
    {"song length 129", [](ModuleSpec&, std::vector<std::uint8_t>& image) { image[950] = 129; },
     LoadError::kBadSongLength, LoadError::kBadSongLength},
    {"more than 256 distinct columns",
     [](ModuleSpec& s, std::vector<std::uint8_t>& image) {
       // 65 patterns of 4 distinct columns each: 260 columns.
       s.songLength = 65;
       s.orders.clear();
       s.patterns.clear();
       char cell[16];
       for (int p = 0; p < 65; ++p) {
         s.orders.push_back(static_cast<std::uint8_t>(p));
         std::string row0, row1;
         for (int c = 0; c < 4; ++c) {
           // Row 0 carries the pattern number and row 1 the channel, so no two columns are equal.
           // 64 patterns would make exactly 256 columns; the 65th passes the limit.
           std::snprintf(cell, sizeof cell, "--- .. C%02X|", p);
           row0 += cell;
           std::snprintf(cell, sizeof cell, "--- .. A%02X|", c);
           row1 += cell;
         }
         s.patterns.push_back({row0, row1});
       }
       image = BuildModule(s);
     },
     LoadError::kTooManyColumns, LoadError::kTooManyColumns},
};

// After a failed load the SB start refuses; the GUS start installs the clock, whose ticks
// then play nothing.
void ExpectStartPlaysNothing(Harness& h, PlayerPath path, const char* name) {
  if (path == PlayerPath::kSb) {
    EXPECT_FALSE(h.Start()) << name;
    EXPECT_FALSE(h.player().clock().installed()) << name;
    return;
  }
  EXPECT_TRUE(h.Start()) << name;
  // 0x1C0 is 4 * 0x70, the interrupt vector of the real-time clock.
  EXPECT_EQ(h.machine.memory().Read32(0x1C0), h.player().clock().handler().Packed()) << name;
  h.RunTicks(10);
  EXPECT_EQ(h.ticks, 10) << name;
  EXPECT_EQ(h.song().row, 64) << name;  // no row was read
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(h.gusCh(c).voice.trigger, music::TriggerKind::kNone) << name;
    EXPECT_EQ(h.gusCh(c).volume, 0) << name;
  }
}

TEST(ModuleLoad, BadImagesFailWithTheirReasonOnBothPaths) {
  for (const FailureCase& c : kFailures) {
    for (auto path : kBoth) {
      ModuleSpec spec;
      spec.samples[1] = {64, 0, 64, 0, 0};
      auto image = BuildModule(spec);
      c.change(spec, image);
      Harness h(path);
      ASSERT_TRUE(h.Init());
      const LoadError want = path == PlayerPath::kGus ? c.gus : c.sb;
      EXPECT_EQ(h.Load(image), want == LoadError::kNone) << c.name;
      EXPECT_EQ(h.player().loadError(), want) << c.name;
      EXPECT_FALSE(music::Describe(want).empty());
      // Whatever the load left, nothing plays, and stop and free release it all.
      if (want != LoadError::kNone) ExpectStartPlaysNothing(h, path, c.name);
      // Stop comes first because a GUS start leaves the clock running even after a failed load.
      // Both calls must also work when the start was refused.
      h.Call(h.player().MainSlots().stop);
      h.Call(h.player().MainSlots().free);
      EXPECT_EQ(h.PlayerBlocks(), 0u) << c.name;
      // The largest free block was measured before Init, so this also catches memory left split or
      // not given back.
      EXPECT_EQ(h.LargestFree(), h.largestFreeAtStart) << c.name;
    }
  }
}

TEST(ModuleLoad, ColumnsAreSharedAcrossPatternsAndChannels) {
  ModuleSpec spec;
  spec.songLength = 2;
  spec.orders = {0, 1, 1};
  spec.patterns = {{"C-2 01 ... | C-3 01 ... | D-2 01 ... | C-2 01 ..."},
                   {"E-2 01 ... | F-2 01 ... | D-2 01 ... | --- .. ..."}};
  for (auto path : kBoth) {
    Harness h(path);
    ASSERT_TRUE(h.Init());
    ASSERT_TRUE(h.Load(BuildModule(spec))) << music::Describe(h.player().loadError());
    const auto& m = h.player().module();
    // Pattern 0: columns 0, 1, 2 and channel 3 = channel 0; pattern 1: 3, 4, shared 2, 5.
    EXPECT_EQ(m.store.columns, 6);
    // Indexed by channel, then by order position: channel 3 of pattern 0 repeats channel 0's
    // column.
    EXPECT_EQ(m.orderColumns[3][0], 0);
    EXPECT_EQ(m.orderColumns[2][0], m.orderColumns[2][1]);
    EXPECT_EQ(m.orderColumns[0][1], 3);
    EXPECT_EQ(m.orderColumns[0][2], 3);  // past the song length, still filled
    EXPECT_EQ(m.orderColumns[4][1], 0);  // channels past the count hold 0
  }
}

TEST(ModuleLoad, GusSamplesGoToCardMemoryAt32ByteStepsWithTheirLastByteRepeated) {
  ModuleSpec spec;
  // Each address is the next multiple of 32 after the sample and its extra byte: 100 + 1 = 101
  // goes up to 128, and 128 + 62 + 1 = 191 up to 192. The empty sample takes no room.
  spec.samples[1] = {100, 0, 64, 0, 0};
  spec.samples[2] = {2, 0, 64, 0, 0};  // empty
  spec.samples[3] = {62, 0, 64, 0, 0};
  spec.samples[4] = {30, 0, 64, 0, 0};
  Harness h(PlayerPath::kGus);
  ASSERT_TRUE(h.Init() && h.Load(BuildModule(spec)));
  const auto& s = h.player().module().samples;
  EXPECT_EQ(s[1].cardAddress, 0u);
  EXPECT_EQ(s[2].cardAddress, 0u);
  EXPECT_EQ(s[3].cardAddress, 128u);  // after 0..100 (the extra byte at 100)
  EXPECT_EQ(s[4].cardAddress, 192u);  // after 128..190
  EXPECT_EQ(h.gf1().Peek(99), SampleByte(1, 99));
  EXPECT_EQ(h.gf1().Peek(100), SampleByte(1, 99));
  EXPECT_EQ(h.gf1().Peek(128), SampleByte(3, 0));
  EXPECT_EQ(h.gf1().Peek(190), SampleByte(3, 61));
  EXPECT_EQ(h.gf1().Peek(192 + 29), SampleByte(4, 29));
}

TEST(ModuleLoad, SbKeepsSamplesInParagraphAreasAndConvertsCells) {
  ModuleSpec spec;
  spec.samples[1] = {40, 0, 64, 0, 0};
  spec.samples[2] = {2, 0, 64, 0, 0};
  spec.samples[3] = {32, 0, 64, 0, 0};
  spec.patterns = {{"428 01 ... | 428 01 300 | 50 01 ... | 428 01 F06"}};
  Harness h(PlayerPath::kSb);
  ASSERT_TRUE(h.Init() && h.Load(BuildModule(spec)));
  const auto& m = h.player().module();
  EXPECT_EQ(m.samples[2].data, m.samples[3].data);        // an empty sample takes no room
  EXPECT_EQ(m.samples[3].data - m.samples[1].data, 48u);  // 40 / 16 + 1 paragraphs
  EXPECT_EQ(h.machine.memory().Read8(m.samples[3].data + 31), SampleByte(3, 31));
  // Decodes row 0 of the column that channel c plays at the first order position.
  auto cell = [&](int c) { return music::SbCell::Decode(m.store.Cell(m.orderColumns[c][0], 0)); };
  // Period 428 is C-2, stored as a note number counted from 1: 2 * 12 + 1 = 25.
  EXPECT_EQ(cell(0).note, 2 * 12 + 1);
  EXPECT_EQ(cell(1).note, 428);  // tone portamento keeps the raw period
  EXPECT_EQ(cell(2).note, 97);   // below every note
  EXPECT_EQ(cell(3).effect, 0xF);
  EXPECT_EQ(cell(3).parameter, 6);
  EXPECT_EQ(cell(3).sample, 1);
}

TEST(ModuleLoad, SixChannelModuleLoadsOnTheGusPath) {
  ModuleSpec spec;
  spec.tag = "6CHN";
  spec.channels = 6;
  // Channels 1 to 4 are left empty, so the period checked on channel 5 can come only from the last
  // cell.
  spec.patterns = {{"C-2 01 ... | | | | | E-2 01 ..."}};
  spec.samples[1] = {10, 0, 64, 0, 0};
  Harness h(PlayerPath::kGus);
  ASSERT_TRUE(h.Init() && h.Load(BuildModule(spec)));
  EXPECT_EQ(h.player().module().channelCount, 6);
  ASSERT_TRUE(h.Start());
  h.RunTicks(1);
  EXPECT_EQ(h.ch(5).period, 339);
}

// A loop reaching past the sample plays to the sample's end on both paths; on the SB path
// it still loops (the header's loop length decides), unless too little of it is left.
TEST(ModuleLoad, ALoopPastTheSampleEndIsCutAtTheEndAndStillLoops) {
  ModuleSpec spec;
  // The loop would run from 996 to 1006 and is cut at 1000, leaving 4 bytes. Sample 2's loop
  // starts at the end itself and leaves none.
  spec.samples[1] = {1000, 0, 64, 996, 10};
  spec.samples[2] = {1000, 0, 64, 1000, 10};
  spec.patterns = {{"C-2 01 ... | C-2 02 ..."}};
  {
    Harness h(PlayerPath::kSb);
    ASSERT_TRUE(h.Play(spec));
    h.RunTicks(6 - h.ticks);
    EXPECT_EQ(h.sbCh(0).mix.loopStart, 996);
    EXPECT_EQ(h.sbCh(0).mix.loopEnd, 1000);
    EXPECT_EQ(h.sbCh(0).mix.end, 1000);
    EXPECT_EQ(h.sbCh(1).mix.loopEnd, 0);  // nothing of it left: no loop
  }
  Harness g(PlayerPath::kGus);
  ASSERT_TRUE(g.Play(spec));
  g.RunTicks(1);
  EXPECT_TRUE(g.gusCh(0).voice.loop);
  EXPECT_EQ(g.gusCh(0).voice.playEnd, 1000);
}

}  // namespace
}  // namespace tidemark::testing
