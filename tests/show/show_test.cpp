// The intro run headless from the command line, end to end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

#include "data/assets.h"
#include "platform/devices/cp437.h"
#include "tests/show/png_reader.h"
#include "tests/show/run_tidemark.h"

namespace tidemark {
namespace {

using testing::FreshDir;
using testing::ReadFile;
using testing::ReadPng;
using testing::RunTidemark;

// The text a run prints at its end, converted from the same asset bytes. Each call uses a new
// converter, so nothing carries over from an earlier conversion.
std::string EndScreenUtf8() {
  platform::ConsoleText text;
  return text.Convert(data::kEndScreen);
}

// Pixels lie row by row, three bytes each, so (160, 100) in a 320-wide image starts at byte (100 *
// 320 + 160) * 3 = 96,480. There is no bounds check: x and y must lie inside the image.
std::array<std::uint8_t, 3> Pixel(const platform::RgbImage& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 3;
  return {image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
}

TEST(Show, HeadlessRunTakesTheDefaultsShootsAndEndsWithTheEndScreen) {
  const auto dir = FreshDir("defaults");
  const auto r = RunTidemark(
      dir, {"--headless", "--until", "50", "--shot", "setup:s.png", "--shot", "10:g.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, EndScreenUtf8());
  const auto setup = ReadPng(dir / "s.png");
  // Text mode: 80 columns of 9 dots by 25 rows of 16 lines. CellBackground relies on the same cell
  // size.
  EXPECT_EQ(setup.width, 720);
  EXPECT_EQ(setup.height, 400);
  const auto graphics = ReadPng(dir / "g.png");
  EXPECT_EQ(graphics.width, 320);
  EXPECT_EQ(graphics.height, 200);
}

TEST(Show, StartUpFailuresPrintTheirMessageThenTheEndScreenAndExitOne) {
  // 2858 and 2859 KB are the two sides of the memory limit. The failing cases give no --until, so
  // a start-up that got through would run on until RunShell's timeout and fail on its status.
  const struct {
    std::vector<std::string> args;
    std::string message;
    int status;
  } cases[] = {
      {{"--cpu", "286"}, "A 386 CPU or greater is needed !\a\n", 1},
      {{"--cpu", "v86"},
       "Your CPU is running in V86 MODE ! Please remove QEMM386, 386MAX, EMM386, etc.\n"
       "In Your config.sys should be only\nDEVICE=HIMEM.SYS\n\a",
       1},
      {{"--xms-kb", "2858"}, "Brak XMS\a\n", 1},
      {{"--xms-kb", "2859", "--until", "5"}, "", 0},
  };
  for (const auto& c : cases) {
    auto args = c.args;
    // Put in front of a copy, so that c.args[0] and c.args[1] still name the case in the failure
    // messages.
    args.insert(args.begin(), "--headless");
    const auto r = RunTidemark(FreshDir("failure"), args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1];
    // Compared whole: the message comes first, the end screen follows, and nothing else is
    // printed. The case that starts has an empty message, so it must print the end screen alone.
    EXPECT_EQ(r.out, c.message + EndScreenUtf8()) << c.args[0] << " " << c.args[1];
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the newline, and a newline at the very end of the text adds no empty line. Empty
  // text gives no lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The timeline rows the log shows taken: row, tick, flags.
struct RowTaken {
  int row;
  long tick;
  unsigned flags;
};
// Rows come back in log order. A line counts only if row, tick and flags were all read, so every
// other kind of log line is passed over.
std::vector<RowTaken> RowsTaken(const std::vector<std::string>& log) {
  std::vector<RowTaken> rows;
  for (const std::string& line : log) {
    RowTaken r{};
    if (std::sscanf(line.c_str(), "timeline row %d at tick %ld: flags 0x%x", &r.row, &r.tick,
                    &r.flags) == 3) {
      rows.push_back(r);
    }
  }
  return rows;
}

// The numbers of the lines that start with `prefix` and go on with a number.
std::vector<long> NumbersAfter(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<long> found;
  for (const std::string& line : log) {
    // rfind from position 0 can match only at the start of the line. stol stops at the first
    // character after the number, but throws if there is no number, so the prefix must reach right
    // up to the digits.
    if (line.rfind(prefix, 0) == 0) found.push_back(std::stol(line.substr(prefix.size())));
  }
  return found;
}

TEST(Show, LogFollowsThePartsAndPageTurnsOfTheTimeline) {
  const auto dir = FreshDir("timeline");
  // Tick 3200 lies past the start of part 3 at 3105, so the log holds all of parts 1 and 2 and
  // both changes of part.
  const auto r = RunTidemark(dir, {"--headless", "--until", "3200", "--log", "run.log"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto log = Lines(ReadFile(dir / "run.log"));
  std::vector<long> sync_ticks;
  for (const RowTaken& r : RowsTaken(log)) {
    if (r.flags & 0x40) sync_ticks.push_back(r.tick);
    if (r.row == 5) {
      EXPECT_EQ(r.tick, 1101);
    }
  }
  // Each of these thirteen ticks is one before something new appears: 1101 before part 2 and its
  // first page at 1102, 1258 before the page at 1259, and so on to 3104 before part 3 at 3105. A
  // change to the timeline must keep this list and the page list below in step.
  EXPECT_EQ(sync_ticks, (std::vector<long>{1101, 1258, 1415, 1572, 1729, 1867, 2043, 2279, 2515,
                                           2672, 2908, 3025, 3104}));
  EXPECT_EQ(NumbersAfter(log, "part 1 ends; part 2 starts at timeline tick "),
            std::vector<long>{1102});
  std::vector<long> pages;
  for (const std::string& line : log) {
    int page = 0;
    long tick = 0;
    // Both numbers must be read for the line to count, but only the tick is kept and compared.
    if (std::sscanf(line.c_str(), "page %d at timeline tick %ld", &page, &tick) == 2) {
      pages.push_back(tick);
    }
  }
  EXPECT_EQ(pages, (std::vector<long>{1102, 1259, 1416, 1573, 1730, 1868, 2044, 2280, 2516, 2673,
                                      2909, 3026}));
  EXPECT_EQ(NumbersAfter(log, "part 2 ends; part 3 starts at timeline tick "),
            std::vector<long>{3105});
  // After the flash of row 21 (248) the level falls by one each tick.
  const auto flash = std::find_if(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("timeline row 21 at tick 1258", 0) == 0;
  });
  // The search below starts from this line, so the test stops here if the row is not in the log.
  ASSERT_NE(flash, log.end());
  std::vector<std::pair<long, long>> steps;  // level, tick
  // Starting at the flash leaves out the fade steps logged before it, and stopping at 30 leaves
  // out whatever a later flash does.
  for (auto it = flash; it != log.end() && steps.size() < 30; ++it) {
    long level = 0, tick = 0;
    if (std::sscanf(it->c_str(), "fade level %ld at tick %ld", &level, &tick) == 2) {
      steps.emplace_back(level, tick);
    }
  }
  ASSERT_EQ(steps.size(), 30u);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // From 247 at the first step down to 218 at the thirtieth. The tick of the first step is not
    // fixed here, only that each later step comes exactly one tick after the one before.
    EXPECT_EQ(steps[i].first, 247 - static_cast<long>(i));
    EXPECT_EQ(steps[i].second, steps[0].second + static_cast<long>(i));
  }
}

TEST(Show, ExitPathUndoesOnlyWhatWasDone) {
  // The further the start-up gets, the more there is to undo. The processor check fails with
  // nothing to give back, the memory check fails with the arena to release, and a run that reaches
  // the show must also restore the interrupt mask, the text mode and the timer.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> steps;
  } cases[] = {
      {{"--cpu", "286"}, {"exit: end screen"}},
      {{"--xms-kb", "100"}, {"exit: arena released", "exit: end screen"}},
      {{"--xms-kb", "2858"}, {"exit: arena released", "exit: end screen"}},
      {{"--until", "3"},
       {"exit: keyboard interrupt unmasked", "exit: text mode", "exit: timer restored",
        "exit: arena released", "exit: end screen"}},
  };
  for (const auto& c : cases) {
    const auto dir = FreshDir("exit");
    auto args = c.args;
    args.insert(args.end(), {"--headless", "--log", "run.log"});
    RunTidemark(dir, args);
    std::vector<std::string> steps;
    std::istringstream log(ReadFile(dir / "run.log"));
    for (std::string line; std::getline(log, line);) {
      if (line.rfind("exit: ", 0) == 0) steps.push_back(line);
    }
    // The steps were collected in log order, so this checks their order as well as which ones are
    // there.
    EXPECT_EQ(steps, c.steps) << c.args[0] << " " << c.args[1];
  }
}

TEST(Show, TwoIdenticalRunsWriteIdenticalFiles) {
  const std::vector<std::string> args = {"--headless",  "--until", "1300",    "--shot",
                                         "setup:s.png", "--shot",  "5:a.png", "--shot",
                                         "1262:b.png",  "--log",   "run.log"};
  // Two directories, so that the second run cannot read the cache files the first one saved: both
  // start cold.
  const auto first = FreshDir("determinism-1");
  const auto second = FreshDir("determinism-2");
  ASSERT_EQ(RunTidemark(first, args).status, 0);
  ASSERT_EQ(RunTidemark(second, args).status, 0);
  for (const char* f : {"s.png", "a.png", "b.png", "run.log", "B", "C"}) {
    EXPECT_EQ(ReadFile(first / f), ReadFile(second / f)) << f;
    // ReadFile gives an empty string for a file it cannot open, so without this check two missing
    // files would pass as identical.
    EXPECT_FALSE(ReadFile(first / f).empty()) << f;
  }
}

TEST(Show, RawShotsHoldTheScreenBytesThenTheColourTableAsShown) {
  const auto dir = FreshDir("raw");
  // Tick 15 is shot twice, raw and as PNG, so that the two can be compared pixel by pixel below.
  ASSERT_EQ(RunTidemark(dir, {"--headless", "--until", "20", "--shot", "setup:s.raw", "--shot",
                              "15:g.raw", "--shot", "15:g.png", "--shot", "end:e.RAW"})
                .status,
            0);
  const std::string text = ReadFile(dir / "s.raw");
  // 80 * 25 cells of two bytes, character then attribute, followed by 256 colours of three bytes.
  ASSERT_EQ(text.size(), 4'000u + 768u);
  // Row 18 of the setup screen, from column 2: GRAVIS, selected (white on red).
  EXPECT_EQ(text.substr((18 * 80 + 6) * 2, 2), std::string("G\x4F"));
  // Entry 4 of the colour table, at byte 4,000 + 12. The length is given because the expected
  // bytes contain zeros, which would otherwise end the string early.
  EXPECT_EQ(text.substr(4'000 + 4 * 3, 3), std::string("\x2A\x00\x00", 3));  // red
  // The end shot is a text screen again, hence the same size as the setup shot, and the extension
  // counts as raw in capitals too.
  EXPECT_EQ(ReadFile(dir / "e.RAW").size(), 4'000u + 768u);

  const std::string frame = ReadFile(dir / "g.raw");
  ASSERT_EQ(frame.size(), 64'000u + 768u);
  const auto png = ReadPng(dir / "g.png");
  // Widens a six-bit colour value to eight bits by repeating its top two bits at the bottom: 0
  // stays 0, 63 becomes 252 + 3 = 255, and 0x2A (42) becomes 168 + 2 = 170, the 0xAA of the setup
  // screen's red.
  const auto scale = [](char v) {
    const auto six = static_cast<std::uint8_t>(v);
    EXPECT_LT(six, 64);
    return static_cast<std::uint8_t>(six << 2 | six >> 4);
  };
  int differing = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // char may be signed, so without the cast an index of 128 or more would turn negative and
      // point before the colour table.
      const auto index = static_cast<std::uint8_t>(frame[y * 320 + x]);
      const std::size_t entry = 64'000u + index * 3u;
      const std::array<std::uint8_t, 3> rgb = {scale(frame[entry]), scale(frame[entry + 1]),
                                               scale(frame[entry + 2])};
      // Counted rather than expected one by one, so that a wrong frame gives one failure and not
      // up to 64,000.
      if (rgb != Pixel(png, x, y)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

// One shot per page, each well inside its page's time: twelve different pictures, each a
// relief in many shades (flat colours alone give a handful), brighter under the spot than
// at the frame's far corners.
TEST(Show, EveryPageIsShownLitByTheSpot) {
  const auto dir = FreshDir("pages");
  // One tick between each two page turns that LogFollowsThePartsAndPageTurnsOfTheTimeline expects:
  // 1200 lies between 1102 and 1259, 1300 between 1259 and 1416, and 3060 between 3026 and the
  // start of part 3 at 3105. If the timeline moves, these must move with it.
  const int ticks[] = {1200, 1300, 1450, 1600, 1800, 1950, 2150, 2400, 2600, 2800, 2950, 3060};
  std::vector<std::string> args = {"--headless", "--card", "silent", "--until", "3104"};
  for (const int t : ticks) {
    args.push_back("--shot");
    args.push_back(std::to_string(t) + ":" + std::to_string(t) + ".raw");
  }
  ASSERT_EQ(RunTidemark(dir, args).status, 0);
  std::vector<std::string> frames;
  for (const int t : ticks) {
    const std::string raw = ReadFile(dir / (std::to_string(t) + ".raw"));
    ASSERT_EQ(raw.size(), 64'000u + 768u) << t;
    // The colour table is cut off, so the comparison of pages further down sees only pixel
    // indices. Two pages that differed in nothing but their fade level would count as the same
    // picture.
    const std::string frame = raw.substr(0, 64'000);
    // The sum of the three colour values the pixel's index stands for. The index itself says
    // nothing about brightness, so it has to go through the table at the end of the shot.
    const auto brightness = [&](int x, int y) {
      const auto c = static_cast<std::uint8_t>(frame[static_cast<std::size_t>(y * 320 + x)]);
      const char* rgb = raw.data() + 64'000 + 3 * c;
      return rgb[0] + rgb[1] + rgb[2];
    };
    EXPECT_GE(std::set<char>(frame.begin(), frame.end()).size(), 12u) << "tick " << t;
    // The spot's centre lies within the middle of the screen; the corners are far from it.
    int middle = 0, corners = 0;
    for (int y = 80; y < 120; ++y) {
      for (int x = 120; x < 200; ++x) middle = std::max(middle, brightness(x, y));
    }
    // The points lie one pixel in from each edge. The brightest of the four is taken, so the
    // middle has to beat every corner.
    for (const auto& [x, y] : {std::pair{1, 1}, {318, 1}, {1, 198}, {318, 198}}) {
      corners = std::max(corners, brightness(x, y));
    }
    EXPECT_GT(middle, corners) << "tick " << t;
    // Checked against all earlier pages, not just the last one, so a picture that comes back later
    // is caught too.
    for (const std::string& earlier : frames) EXPECT_NE(frame, earlier) << "tick " << t;
    frames.push_back(frame);
  }
}

TEST(Show, PageTurnFlashIsNearWhite) {
  const auto dir = FreshDir("flash");
  // The shot is a few ticks after the timeline row at 1258, whose flash starts at 248 and falls by
  // one a tick, so the screen is still close to its brightest. A shot at the --until tick itself
  // is still taken.
  ASSERT_EQ(RunTidemark(dir, {"--headless", "--until", "1262", "--shot", "1262:f.png"}).status, 0);
  const auto p = Pixel(ReadPng(dir / "f.png"), 160, 100);
  for (std::uint8_t channel : p) EXPECT_GE(channel, 200);
}

}  // namespace
}  // namespace tidemark

namespace tidemark {
namespace {

// The colour of text cell (row, column) away from its glyph: its background.
std::array<std::uint8_t, 3> CellBackground(const platform::RgbImage& screen, int row, int column) {
  // The bottom right dot of the 9 by 16 cell. For row 18, column 2 that is x = 26, y = 303.
  return Pixel(screen, column * 9 + 8, row * 16 + 15);
}

// A menu item's background tells its state: red when selected, magenta under the cursor, black
// when neither.
constexpr std::array<std::uint8_t, 3> kRed = {0xAA, 0x00, 0x00};
constexpr std::array<std::uint8_t, 3> kMagenta = {0xAA, 0x00, 0xAA};
constexpr std::array<std::uint8_t, 3> kBlack = {0, 0, 0};

// Menu item cells: column c of the menu starts at screen column 2 + 16c, row r at 15 + r.
std::array<std::uint8_t, 3> Item(const platform::RgbImage& s, int column, int row) {
  // Item(s, 0, 3) is screen row 18, column 2, where GRAVIS stands. Item(s, 4, 9) is row 24, column
  // 66, on the last of the 25 rows.
  return CellBackground(s, 15 + row, 2 + 16 * column);
}

// The preset selects SB mono while the cursor rests on SB stereo, so the test sees the selection
// and the cursor apart, each in its own colour.
TEST(ShowSetup, BlasterPresetsTheScreenAndTheCursorSitsOnSbStereo) {
  const auto dir = FreshDir("blaster");
  const auto r = RunTidemark(dir, {"--headless", "--until", "1", "--shot", "setup:s.png"},
                             {"BLASTER=A220 I5 D1 H5 P330 T6"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto s = ReadPng(dir / "s.png");
  EXPECT_EQ(Item(s, 0, 2), kRed);      // SB mono selected
  EXPECT_EQ(Item(s, 0, 1), kMagenta);  // cursor on SB stereo
  EXPECT_EQ(Item(s, 0, 3), kBlack);    // GRAVIS not selected
  EXPECT_EQ(Item(s, 1, 1), kRed);      // DMA 1
  EXPECT_EQ(Item(s, 2, 4), kRed);      // IRQ 5
  EXPECT_EQ(Item(s, 3, 2), kRed);      // 220H
  EXPECT_EQ(Item(s, 4, 9), kRed);      // 44100 KHZ row, which SB cards play at 22,000
}

TEST(ShowSetup, WithoutVariablesGravisAndItsDefaultsAreSelected) {
  const auto dir = FreshDir("no-variables");
  // RunTidemark unsets ULTRASND and BLASTER unless a test passes them, so settings on the machine
  // running the tests cannot change what is selected here.
  ASSERT_EQ(
      RunTidemark(dir, {"--headless", "--until", "1", "--shot", "setup:s.png", "--log", "run.log"})
          .status,
      0);
  const auto s = ReadPng(dir / "s.png");
  EXPECT_EQ(Item(s, 0, 3), kRed);
  EXPECT_EQ(Item(s, 0, 1), kMagenta);
  EXPECT_EQ(Item(s, 1, 1), kRed);
  EXPECT_EQ(Item(s, 2, 5), kRed);  // IRQ 7
  EXPECT_EQ(Item(s, 3, 2), kRed);
  EXPECT_EQ(Item(s, 4, 9), kRed);
  // The log must agree with the screen: card 3 is the GRAVIS row, and port, DMA, IRQ and rate are
  // the items found red above.
  EXPECT_NE(
      ReadFile(dir / "run.log").find("setup confirmed: card 3 port 220 dma 1 irq 7 rate 44100"),
      std::string::npos);
}

TEST(ShowSetup, CardOptionTypesItsWayToTheCard) {
  const struct {
    const char* card;
    const char* confirmed;
  } cases[] = {
      {"silent", "card 0 "}, {"sb-stereo", "card 1 "}, {"sb-mono", "card 2 "},
      {"gus", "card 3 "},    {"sb-awe", "card 4 "},
  };
  for (const auto& c : cases) {
    // With ULTRASND set the screen may start from other settings, and --card still has to end on
    // the card it names.
    for (const std::vector<std::string>& env :
         {std::vector<std::string>{}, std::vector<std::string>{"ULTRASND=240,1,1,11,7"}}) {
      const auto dir = FreshDir("card");
      RunTidemark(dir, {"--headless", "--until", "1", "--card", c.card, "--log", "run.log"}, env);
      const std::string log = ReadFile(dir / "run.log");
      EXPECT_NE(log.find(std::string("setup confirmed: ") + c.confirmed), std::string::npos)
          << c.card << (env.empty() ? "" : " with ULTRASND");
      // A silent card calls no player entry at all; any other calls all five.
      const bool silent = std::string(c.card) == "silent";
      for (const char* entry : {"init", "load", "start", "stop", "free"}) {
        // Comparing with `silent` checks both ways at once: for the silent card no entry may
        // appear in the log, for any other card each of the five must.
        EXPECT_EQ(log.find(std::string("player ") + entry + ":") == std::string::npos, silent)
            << c.card << " " << entry;
      }
    }
  }
}

TEST(ShowCache, DeletedColourCachesAreWrittenAgainIdenticallyAndAShortOneIsReplaced) {
  const auto dir = FreshDir("cache");
  ASSERT_EQ(RunTidemark(dir, {"--headless", "--until", "1"}).status, 0);
  const std::string shade = ReadFile(dir / "C");
  const std::string blend = ReadFile(dir / "B");
  ASSERT_EQ(shade.size(), 8'192u);
  // One byte less than the 65,536 of the whole table. The dump test below checks the byte that the
  // cache leaves out.
  ASSERT_EQ(blend.size(), 65'535u);
  std::filesystem::remove(dir / "C");
  std::filesystem::remove(dir / "B");
  ASSERT_EQ(RunTidemark(dir, {"--headless", "--until", "1"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "C"), shade);
  EXPECT_EQ(ReadFile(dir / "B"), blend);
  // The cut file still starts with the right bytes, so it is its length that gives it away. The
  // next run must write it whole again rather than use it.
  std::filesystem::resize_file(dir / "B", 1000);
  ASSERT_EQ(RunTidemark(dir, {"--headless", "--until", "1"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "B"), blend);
}

TEST(ShowCache, AFifoInPlaceOfACacheFileIsComputedAroundAndLeftAlone) {
  const auto dir = FreshDir("cache-fifo");
  // Opening a FIFO that has no writer blocks, so a run that simply opened C would hang until the
  // timeout. For the same reason the test looks only at the file's type and never reads it.
  ASSERT_EQ(::mkfifo((dir / "C").c_str(), 0644), 0);
  const auto r = RunTidemark(dir, {"--headless", "--until", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "C"));
  // One unusable cache file does not keep the other from being saved.
  EXPECT_EQ(ReadFile(dir / "B").size(), 65'535u);
}

TEST(ShowTables, DumpTablesWritesTheTablesInTheirFormats) {
  const auto dir = FreshDir("dump");
  ASSERT_EQ(RunTidemark(dir, {"--headless", "--until", "1", "--dump-tables", "tables"}).status, 0);
  const struct {
    const char* name;
    std::size_t size;
  } files[] = {{"sine.bin", 641 * 2},
               {"palette.bin", 768},
               {"fade.bin", 32 * 768},
               {"shade.bin", 8'192},
               {"blend.bin", 65'536},
               {"border.bin", 64'000},
               {"streak.bin", 64'000},
               {"heightmaps.bin", 12 * 64'000},
               {"pack.bin", data::kPicturePack.size()},
               {"frequency.bin", 909 * 2},
               {"gusvolume.bin", 64 * 2},
               {"sbvolume.bin", 64 * 256}};
  // A missing file reads as empty, so the size also proves that the table was written.
  for (const auto& f : files) EXPECT_EQ(ReadFile(dir / "tables" / f.name).size(), f.size) << f.name;
  // The shade table dumped is the one cached in "C".
  EXPECT_EQ(ReadFile(dir / "tables" / "shade.bin"), ReadFile(dir / "C"));
  const std::string blend = ReadFile(dir / "tables" / "blend.bin");
  // The dump holds the whole table and the cache all but its last byte, so the common part is
  // compared first and the last byte on its own.
  EXPECT_EQ(blend.substr(0, 65'535), ReadFile(dir / "B"));
  EXPECT_EQ(blend[65'535], 15);
  EXPECT_EQ(ReadFile(dir / "tables" / "border.bin"), ReadFile(dir / "1"));
  EXPECT_EQ(ReadFile(dir / "tables" / "streak.bin"), ReadFile(dir / "2"));
  // Row 0 keeps the formula's -1 for the sample byte -128; row 63 halves.
  const std::string volume = ReadFile(dir / "tables" / "sbvolume.bin");
  ASSERT_EQ(volume.size(), 64u * 256);
  // Each of the 64 rows has 256 entries, indexed by the sample's byte, so 0x80 is -128 and 0x7F is
  // 127. The four values fit sample * (row + 1) / 128 rounded down: in row 0, -1 and 0; in row 63,
  // -64 and 63.5 down to 63. Rounding toward zero would fail none of the others, but a table
  // without the -1 is caught here.
  EXPECT_EQ(static_cast<std::int8_t>(volume[0x80]), -1);
  EXPECT_EQ(static_cast<std::int8_t>(volume[0x7F]), 0);
  EXPECT_EQ(static_cast<std::int8_t>(volume[63 * 256 + 0x80]), -64);
  EXPECT_EQ(static_cast<std::int8_t>(volume[63 * 256 + 0x7F]), 63);
}

}  // namespace
}  // namespace tidemark

namespace tidemark {
namespace {

TEST(ShowErrors, BadFontsAndOptionsAreUsageErrorsNamingTheProblem) {
  const auto dir = FreshDir("font");
  { std::ofstream(dir / "notafont.psf") << "hello"; }
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{"--headless", "--font", "missing.psf"}, "--font"},
      {{"--headless", "--font", "notafont.psf"}, "--font"},
      {{"--headless", "--frobnicate"}, "--frobnicate"},
      {{"--headless", "--keys", "left,sideways"}, "sideways"},
      {{"--headless", "--hardware", "sb99:220"}, "--hardware"},
  };
  for (const auto& c : cases) {
    const auto r = RunTidemark(dir, c.args);
    // Usage errors exit with 2 before the show starts, so standard output stays empty, without
    // even the end screen.
    EXPECT_EQ(r.status, 2) << c.args.back();
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args.back();
  }
}

TEST(ShowErrors, HostFailuresExitThreeWithOneLineNamingTheProblem) {
  const auto dir = FreshDir("host-failure");
  { std::ofstream(dir / "plain") << "a file, not a directory"; }
  // Paths fail here in two ways: a parent directory that is missing, and a parent that is a plain
  // file. The late shot asks for tick 50 of a run that ends at 11; its expected text runs to the
  // newline, so the shot at tick 5, which was taken, must not be listed. The last case leaves out
  // --headless, because only a run with a window needs a display.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* mentions;
  } cases[] = {
      {{"--headless", "--until", "1", "--log", "missing/run.log"}, {}, "--log"},
      {{"--headless", "--until", "1", "--shot", "1:missing/x.png"}, {}, "missing/x.png"},
      {{"--headless", "--until", "1", "--shot", "setup:missing/x.raw"}, {}, "missing/x.raw"},
      {{"--headless", "--until", "1", "--dump-tables", "plain/tables"}, {}, "--dump-tables"},
      {{"--headless", "--until", "1", "--wav", "missing/a.wav"}, {}, "--wav"},
      {{"--headless", "--until", "10", "--shot", "50:x.png", "--shot", "5:y.png"},
       {},
       "shots never taken (the run ended at timeline tick 11): 50:x.png\n"},
      {{"--until", "1"}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"}, "display"},
  };
  for (const auto& c : cases) {
    const auto r = RunTidemark(dir, c.args, c.env);
    EXPECT_EQ(r.status, 3) << c.mentions;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // A shot that was taken is kept even though another one made the run fail.
  EXPECT_TRUE(std::filesystem::exists(dir / "y.png"));
}

// Each table goes through a temporary name: one that cannot be written ends the run and
// leaves no partial or temporary file; the tables written before it are whole.
TEST(ShowErrors, ATableThatCannotBeWrittenLeavesNoPartialFile) {
  const auto dir = FreshDir("dump-blocked");
  // A file cannot be renamed over a directory, so this table fails at its final name while the
  // directory around it stays writable.
  std::filesystem::create_directories(dir / "tables" / "fade.bin");  // in a table's place
  const auto r = RunTidemark(dir, {"--headless", "--until", "1", "--dump-tables", "tables"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("--dump-tables: cannot create 'tables/fade.bin'"), std::string::npos)
      << r.err;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "tables")) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
  // This relies on palette.bin being written before fade.bin. If the tables are dumped in another
  // order, pick one that still comes earlier.
  EXPECT_EQ(std::filesystem::file_size(dir / "tables" / "palette.bin"), 768u);
}

TEST(ShowErrors, AVanishedCurrentDirectoryIsAHostFailure) {
  // The run's directory is a child of the fresh one, because it is removed before tidemark starts
  // and the error file needs a place that remains.
  const auto dir = FreshDir("vanished") / "gone";
  std::filesystem::create_directory(dir);
  // The shell enters the directory and then removes it from under itself. Quoting keeps $PWD as it
  // is until the inner shell expands it, after the cd.
  const auto r = testing::RunShell("cd " + testing::Quote(dir.string()) + " && rmdir \"$PWD\" && " +
                                       testing::TidemarkCommand({"--headless", "--until", "1"}),
                                   dir.parent_path() / "stderr.txt");
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("current directory"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST(ShowErrors, AStartUpFailureKeepsItsStatusWhenItsShotsAreNotTaken) {
  const auto r = RunTidemark(FreshDir("failure-shots"),
                             {"--headless", "--cpu", "286", "--shot", "setup:s.png"});
  // Shots never taken would end a good run with 3, as in
  // HostFailuresExitThreeWithOneLineNamingTheProblem. Here the start-up failure came first and its
  // 1 stands, though the missing shot is still named.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("setup:s.png"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tidemark
