// Bad input, faults and signals tried as a user or an attacker would: each run ends with
// its status and one line saying why, and nothing saved is lost or written outside the
// run's directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/show/run_tidemark.h"
#include "tests/show/wav_reader.h"

namespace tidemark {
namespace {

using testing::FreshDir;
using testing::ParseWav;
using testing::ReadFile;
using testing::RunTidemark;

std::set<std::string> Listing(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// The cache files a plain run leaves, made once.
const std::string& CacheFile(const std::string& name) {
  static const auto dir = [] {
    const auto d = FreshDir("faults-reference");
    EXPECT_EQ(RunTidemark(d, {"--headless", "--until", "1"}).status, 0);
    return d;
  }();
  static std::map<std::string, std::string> files;
  if (!files.count(name)) files[name] = ReadFile(dir / name);
  return files[name];
}

void ExpectCacheFilesIntact(const std::filesystem::path& dir) {
  for (const char* name : {"C", "B", "1", "2"}) {
    EXPECT_EQ(ReadFile(dir / name), CacheFile(name)) << dir << "/" << name;
  }
}

// A BLASTER value the setup screen cannot read gives IRQ 0, the timer's line: the card is
// left out and the show runs to its end, silent, instead of a timer that never ticks.
TEST(RunFaults, AnUnreadableBlasterPresetLeavesTheCardOutAndTheShowRunsSilent) {
  for (const std::string blaster : {"garbage", "", "A", "\x01\xfe\x80 I\x7f"}) {
    SCOPED_TRACE("BLASTER='" + blaster + "'");
    const auto dir = FreshDir("fault-blaster");
    const auto r = RunTidemark(dir, {"--headless", "--until", "3200", "--wav", "a.wav"},
                               {"BLASTER=" + blaster});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "tidemark: no card at the setup screen's settings (IRQ 0 is the interval timer's "
              "line); the show runs silent\n");
    const testing::Wav w = ParseWav(ReadFile(dir / "a.wav"));
    // 3,200 ticks at 70.086 a second: 45.7 s, all of it silent.
    EXPECT_GT(w.left.size(), 45u * 44'100);
    EXPECT_LT(w.left.size(), 47u * 44'100);
    EXPECT_FALSE(testing::AnySound(w));
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"1", "2", "B", "C", "a.wav", "stderr.txt"}));
    ExpectCacheFilesIntact(dir);
  }
}

// The command line cannot put a card on the PC's own lines or ports: a usage error that
// names the value and what the card can be set to, before anything is written.
TEST(RunFaults, HardwareOnThePcsOwnLinesOrPortsIsAUsageErrorAndWritesNothing) {
  const struct {
    const char* hardware;
    const char* why;
  } cases[] = {
      {"sb16:220,0,1", "IRQ 0 is the interval timer's line"},
      {"sb16:0,0,0", "IRQ 0 is the interval timer's line"},
      {"sb16:220,1,1", "IRQ 1 is the keyboard controller's line"},
      {"gus:40", "ports 40-43 are the interval timer's"},
      {"gus:20", "ports 20-21 are the interrupt controller's"},
      {"gus:60", "ports 60-64 are the keyboard controller's"},
      {"sb16:3d0,7,1", "ports 3C0-3DF are the VGA's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hardware);
    const auto dir = FreshDir("fault-hardware");
    const auto r = RunTidemark(dir, {"--headless", "--until", "3200", "--hardware", c.hardware,
                                     "--wav", "a.wav", "--log", "run.log"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("tidemark: bad value for --hardware: '" + std::string(c.hardware) +
                              "': " + c.why + "; a",
                          0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find("can be set to port "), std::string::npos) << r.err;
    EXPECT_EQ(Listing(dir), std::set<std::string>{"stderr.txt"});
  }
}

// The cache's temporary names planted as links to a file outside the directory: the run
// computes its tables, saves none of them, and the file outside stays as it was.
TEST(RunFaults, PlantedLinksAtTheTemporaryCacheNamesAreNotFollowed) {
  const auto dir = FreshDir("fault-links");
  const auto outside = dir.parent_path() / "fault-links-outside";
  { std::ofstream(outside) << "nothing here may change"; }
  const std::set<std::string> links = {"C.TMP", "B.TMP", "1.TMP", "2.TMP"};
  for (const std::string& name : links) std::filesystem::create_symlink(outside, dir / name);
  const auto r = RunTidemark(dir, {"--headless", "--until", "30", "--shot", "20:s.raw"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(outside), "nothing here may change");
  for (const std::string& name : links) EXPECT_TRUE(std::filesystem::is_symlink(dir / name));
  std::set<std::string> expected = links;
  expected.insert({"s.raw", "stderr.txt"});
  EXPECT_EQ(Listing(dir), expected) << "no table saved, none under a link";
  // The tables were computed all the same: the frame is a cold run's.
  const auto reference = FreshDir("fault-links-reference");
  ASSERT_EQ(RunTidemark(reference, {"--headless", "--until", "30", "--shot", "20:s.raw"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "s.raw"), ReadFile(reference / "s.raw"));
  std::filesystem::remove(outside);
}

std::string ModCommand(const std::vector<std::string>& args) {
  std::string cmd = testing::Quote(std::string(TIDEMARK_BINARY_DIR) + "/modplayer/tidemark-mod");
  for (const auto& a : args) cmd.append(" ").append(testing::Quote(a));
  return cmd;
}

// The module player's file and numbers are outside input too: a FIFO with no writer is
// refused at once instead of waited on, and --seconds reads as strictly as --until.
TEST(RunFaults, TheModulePlayerRefusesAFifoAndNumbersThatAreNotPlainDigits) {
  const auto dir = FreshDir("fault-mod");
  ASSERT_EQ(::mkfifo((dir / "song.mod").c_str(), 0644), 0);
  std::filesystem::create_directory(dir / "folder.mod");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {{"song.mod", "--trace"}, 1, "tidemark-mod: song.mod: not a regular file\n"},
      {{"folder.mod", "--trace"}, 1, "tidemark-mod: folder.mod: a directory, not a module\n"},
      {{"x.mod", "--seconds", "1e3"}, 2, "--seconds takes a number of seconds from 0 to 86400, not '1e3'"},
      {{"x.mod", "--seconds", "0x10"}, 2, "not '0x10'"},
      {{"x.mod", "--seconds", " 3"}, 2, "not ' 3'"},
      {{"x.mod", "--seconds", "+2"}, 2, "not '+2'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const auto r =
        testing::RunShell("cd " + testing::Quote(dir.string()) + " && " + ModCommand(c.args),
                          dir / "stderr.txt");
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "song.mod"));
}

}  // namespace
}  // namespace tidemark
