// The runner every test goes through: a test that runs too long is ended with every
// process it started (in a process group of its own, orphaned, or behind `timeout` as the
// show runs are), and one that finishes keeps its status while what it left running ends.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tidemark::testing {
namespace {

struct Outcome {
  int status = -1;
  double seconds = 0;
  std::string err;
};

// Runs `script` with sh under the runner, with a limit of `limit` seconds; when
// `stop_after` is positive the runner is sent SIGTERM that many seconds in.
Outcome Bounded(const std::string& script, const std::string& limit, double stop_after = 0) {
  const std::string runner = std::string(TIDEMARK_BINARY_DIR) + "/tests/tidemark_bounded_run";
  const std::string err_file = std::string(TIDEMARK_BINARY_DIR) + "/bounded-run-" +
                               std::to_string(getpid()) + ".err";
  std::vector<std::string> env_strings = {"TIDEMARK_TEST_SECONDS=" + limit};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("TIDEMARK_TEST_SECONDS=", 0) != 0) env_strings.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {runner, "/bin/sh", "-c", script};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  Outcome out;
  if (posix_spawn(&pid, runner.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return out;
  }
  posix_spawn_file_actions_destroy(&actions);
  if (stop_after > 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(stop_after));
    kill(pid, SIGTERM);
  }
  int raw = 0;
  waitpid(pid, &raw, 0);
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(err_file);
  out.err.assign(std::istreambuf_iterator<char>(in), {});
  std::remove(err_file.c_str());
  return out;
}

// Processes whose command line holds `word` as an argument.
int Running(const std::string& word) {
  int n = 0;
  DIR* proc = opendir("/proc");
  while (const dirent* entry = readdir(proc)) {
    std::ifstream in(std::string("/proc/") + entry->d_name + "/cmdline");
    std::string cmdline((std::istreambuf_iterator<char>(in)), {});
    for (std::size_t at = 0; at < cmdline.size();) {
      const std::size_t end = cmdline.find('\0', at);
      if (cmdline.substr(at, end - at) == word) ++n;
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  closedir(proc);
  return n;
}

// A sleep no other process runs: a duration of its own.
std::string Marker(int n) { return "3600." + std::to_string(getpid()) + std::to_string(n); }

TEST(BoundedRun, AHungTestIsEndedWithEveryProcessItStarted) {
  const std::string m = Marker(1);
  // A child, one in a session of its own, one behind timeout (its own process group, as
  // the show runs are), an orphan whose parent is gone; then the test itself hangs.
  const std::string script = "sleep " + m + " & setsid sleep " + m + " & timeout 3600 sleep " +
                             m + " & (sleep " + m + " &) ; sleep " + m;
  const Outcome o = Bounded(script, "2");
  EXPECT_EQ(o.status, 124);
  EXPECT_LT(o.seconds, 20);
  EXPECT_NE(o.err.find("did not finish within 2 s"), std::string::npos) << o.err;
  EXPECT_EQ(Running(m), 0);
}

TEST(BoundedRun, AFinishedTestKeepsItsStatusAndWhatItLeftRunningEnds) {
  const std::string m = Marker(2);
  const Outcome o = Bounded("(setsid sleep " + m + " &) ; exit 3", "60");
  EXPECT_EQ(o.status, 3);
  EXPECT_LT(o.seconds, 20);
  EXPECT_NE(o.err.find("left 1 processes running"), std::string::npos) << o.err;
  EXPECT_EQ(Running(m), 0);
  EXPECT_EQ(Bounded("exit 0", "60").status, 0);
}

TEST(BoundedRun, StoppingTheRunnerEndsTheTestToo) {
  const std::string m = Marker(3);
  const Outcome o = Bounded("timeout 3600 sleep " + m + " & sleep " + m, "600", 1.0);
  EXPECT_EQ(o.status, 128 + SIGTERM);
  EXPECT_LT(o.seconds, 20);
  EXPECT_EQ(Running(m), 0);
}

}  // namespace
}  // namespace tidemark::testing
