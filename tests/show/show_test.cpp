// The intro run headless from the command line, end to end.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "data/assets.h"
#include "platform/cp437.h"
#include "platform/host/png_file.h"
#include "tests/show/run_tidemark.h"

namespace tidemark {
namespace {

using testing::FreshDir;
using testing::ReadFile;
using testing::RunTidemark;

std::string EndScreenUtf8() {
  platform::ConsoleText text;
  return text.Convert(data::kEndScreen);
}

platform::RgbImage Png(const std::filesystem::path& path) {
  const std::string bytes = ReadFile(path);
  return platform::host::DecodePng(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), path.string());
}

std::array<std::uint8_t, 3> Pixel(const platform::RgbImage& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 3;
  return {image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
}

TEST(Show, HeadlessRunTakesTheDefaultsShootsAndEndsWithTheEndScreen) {
  const auto dir = FreshDir("defaults");
  const auto r = RunTidemark(dir, {"--headless", "--until", "50", "--shot", "setup:s.png",
                                   "--shot", "10:g.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, EndScreenUtf8());
  const auto setup = Png(dir / "s.png");
  EXPECT_EQ(setup.width, 720);
  EXPECT_EQ(setup.height, 400);
  const auto graphics = Png(dir / "g.png");
  EXPECT_EQ(graphics.width, 320);
  EXPECT_EQ(graphics.height, 200);
}

TEST(Show, StartUpFailuresPrintTheirMessageThenTheEndScreenAndExitOne) {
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
    args.insert(args.begin(), "--headless");
    const auto r = RunTidemark(FreshDir("failure"), args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(r.out, c.message + EndScreenUtf8()) << c.args[0] << " " << c.args[1];
  }
}

// The log lines matching `pattern`, first capture group as a number.
std::vector<long> Numbers(const std::string& log, const std::string& pattern) {
  std::vector<long> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(log.begin(), log.end(), re); it != std::sregex_iterator(); ++it) {
    found.push_back(std::stol((*it)[1]));
  }
  return found;
}

TEST(Show, LogFollowsThePartsAndPageTurnsOfTheTimeline) {
  const auto dir = FreshDir("timeline");
  const auto r = RunTidemark(dir, {"--headless", "--until", "3200", "--log", "run.log"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string log = ReadFile(dir / "run.log");
  EXPECT_EQ(Numbers(log, "timeline row 5 at tick (\\d+)"), std::vector<long>{1101});
  EXPECT_EQ(Numbers(log, "timeline row \\d+ at tick (\\d+): flags 0x5[0-9A-F]"),
            (std::vector<long>{1101, 1258, 1415, 1572, 1729, 1867, 2043, 2279, 2515, 2672, 2908,
                               3025, 3104}));
  EXPECT_EQ(Numbers(log, "part 1 ends; part 2 starts at timeline tick (\\d+)"),
            std::vector<long>{1102});
  EXPECT_EQ(Numbers(log, "page \\d+ decoded at timeline tick (\\d+)").size(), 12u);
  EXPECT_EQ(Numbers(log, "part 2 ends; part 3 starts at timeline tick (\\d+)"),
            std::vector<long>{3105});
  // After the flash of row 21 (248) the level falls by one each tick.
  const std::size_t flash = log.find("timeline row 21 at tick 1258");
  ASSERT_NE(flash, std::string::npos);
  const auto levels = Numbers(log.substr(flash, 4000), "fade level (\\d+) at tick \\d+");
  ASSERT_GE(levels.size(), 30u);
  for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(levels[i], 247 - static_cast<long>(i));
  const auto ticks = Numbers(log.substr(flash, 4000), "fade level \\d+ at tick (\\d+)");
  for (std::size_t i = 1; i < 30; ++i) EXPECT_EQ(ticks[i], ticks[i - 1] + 1);
}

TEST(Show, ExitPathUndoesOnlyWhatWasDone) {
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
    EXPECT_EQ(steps, c.steps) << c.args[0] << " " << c.args[1];
  }
}

TEST(Show, TwoIdenticalRunsWriteIdenticalFiles) {
  const std::vector<std::string> args = {"--headless", "--until", "1300", "--shot", "setup:s.png",
                                         "--shot",     "5:a.png", "--shot",   "1262:b.png",
                                         "--log",      "run.log"};
  const auto first = FreshDir("determinism-1");
  const auto second = FreshDir("determinism-2");
  ASSERT_EQ(RunTidemark(first, args).status, 0);
  ASSERT_EQ(RunTidemark(second, args).status, 0);
  for (const char* f : {"s.png", "a.png", "b.png", "run.log", "B", "C"}) {
    EXPECT_EQ(ReadFile(first / f), ReadFile(second / f)) << f;
    EXPECT_FALSE(ReadFile(first / f).empty()) << f;
  }
}

TEST(Show, PageTurnFlashIsNearWhite) {
  const auto dir = FreshDir("flash");
  ASSERT_EQ(RunTidemark(dir, {"--headless", "--until", "1262", "--shot", "1262:f.png"}).status, 0);
  const auto p = Pixel(Png(dir / "f.png"), 160, 100);
  for (std::uint8_t channel : p) EXPECT_GE(channel, 200);
}

}  // namespace
}  // namespace tidemark
