// Bad input, faults and signals tried as a user or an attacker would: each run ends with
// its status and one line saying why, and nothing saved is lost or written outside the
// run's directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/show/run_tidemark.h"
#include "tests/show/wav_reader.h"

extern char** environ;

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

// A BLASTER value the setup screen cannot read gives IRQ 0, the timer's line, and a
// readable one may choose the keyboard's IRQ 1: the card is left out and the show runs to
// its end, silent, instead of a timer that never ticks or keys that never arrive.
TEST(RunFaults, AnUnreadableBlasterPresetLeavesTheCardOutAndTheShowRunsSilent) {
  constexpr const char* kTimer = "IRQ 0 is the interval timer's line";
  const struct {
    std::string blaster;
    const char* why;
  } cases[] = {
      {"garbage", kTimer},
      {"", kTimer},
      {"A", kTimer},
      {"\x01\xfe\x80 I\x7f", kTimer},
      // A preset the screen reads, on a line the screen offers.
      {"A220 I1 D1", "IRQ 1 is the keyboard controller's line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("BLASTER='" + c.blaster + "'");
    const auto dir = FreshDir("fault-blaster");
    const auto r = RunTidemark(dir, {"--headless", "--until", "3200", "--wav", "a.wav"},
                               {"BLASTER=" + c.blaster});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, std::string("tidemark: no card at the setup screen's settings (") + c.why +
                         "); the show runs silent\n");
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
  ASSERT_EQ(RunTidemark(reference, {"--headless", "--until", "30", "--shot", "20:s.raw"}).status,
            0);
  EXPECT_EQ(ReadFile(dir / "s.raw"), ReadFile(reference / "s.raw"));
  std::filesystem::remove(outside);
}

// tidemark started in `dir` with its output to files, for a test to signal.
pid_t Spawn(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv_text = {std::string(TIDEMARK_BINARY_DIR) + "/runner/tidemark"};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status, or -1 when the process has not ended within `seconds` (it is then
// killed).
int WaitFor(pid_t pid, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

// A headless run far from its end tick goes on until it is told to stop: each signal takes the
// exit path (the end screen, the log's last lines) and the status a shell expects.
TEST(RunFaults, SignalsToAHeadlessRunTakeTheExitPathAndTheirStatus) {
  const auto reference =
      RunTidemark(FreshDir("fault-signal-reference"), {"--headless", "--until", "1"});
  ASSERT_EQ(reference.status, 0);
  for (const auto& [number, status] : {std::pair{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}}) {
    SCOPED_TRACE(number);
    const auto dir = FreshDir("fault-signal");
    const pid_t pid = Spawn(dir, {"--headless", "--until", "10000000", "--log", "run.log", "--shot", "5:s.raw"});
    ASSERT_GT(pid, 0);
    // Into the show: the shot at tick 5 is there (a sanitizer build runs slower).
    for (int i = 0; i < 3000 && !std::filesystem::exists(dir / "s.raw"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(dir / "s.raw"));
    ASSERT_EQ(::kill(pid, number), 0);
    EXPECT_EQ(WaitFor(pid, 20), status);
    EXPECT_EQ(ReadFile(dir / "stderr.txt"), "");
    EXPECT_EQ(ReadFile(dir / "stdout.txt"), reference.out) << "the end screen";
    const std::string log = ReadFile(dir / "run.log");
    EXPECT_NE(log.find("part 1 starts"), std::string::npos);
    ASSERT_GE(log.size(), 17u);
    EXPECT_EQ(log.substr(log.size() - 17), "exit: end screen\n");
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"1", "2", "B", "C", "run.log", "s.raw",
                                                   "stderr.txt", "stdout.txt"}));
    ExpectCacheFilesIntact(dir);
  }
}

// A target that cannot be written whole (here: past a file size limit, as on a full disk)
// ends the run with exit 3 and its reason, and nothing is left under its name or beside it.
TEST(RunFaults, AShotOrLogThatCannotBeWrittenWholeLeavesNoFile) {
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--shot", "20:x.raw"}, "tidemark: --shot: cannot write 'x.raw': File too large\n"},
      {{"--shot", "1500:x.png"}, "tidemark: --shot: cannot write 'x.png': File too large\n"},
      {{"--log", "run.log"}, "tidemark: --log: cannot write 'run.log': File too large\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const auto dir = FreshDir("fault-short-write");
    // The cache files are there already: read, never written, they must stay whole.
    for (const char* name : {"C", "B", "1", "2"}) {
      std::ofstream(dir / name, std::ios::binary) << CacheFile(name);
    }
    std::vector<std::string> args = {"--headless", "--until", "3000"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // 2 KiB at most per file; the signal is ignored so that a write past it fails.
    const auto r = testing::RunShell("cd " + testing::Quote(dir.string()) +
                                         " && ulimit -f 4 && trap '' XFSZ && " +
                                         testing::TidemarkCommand(args),
                                     dir.parent_path() / "fault-short-write.err");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"1", "2", "B", "C"}));
    ExpectCacheFilesIntact(dir);
  }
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
      {{"x.mod", "--seconds", "1e3"},
       2,
       "--seconds takes a number of seconds from 0 to 86400, not '1e3'"},
      {{"x.mod", "--seconds", "0x10"}, 2, "not '0x10'"},
      {{"x.mod", "--seconds", " 3"}, 2, "not ' 3'"},
      {{"x.mod", "--seconds", "+2"}, 2, "not '+2'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const auto r = testing::RunShell(
        "cd " + testing::Quote(dir.string()) + " && " + ModCommand(c.args), dir / "stderr.txt");
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "song.mod"));
}

}  // namespace
}  // namespace tidemark
