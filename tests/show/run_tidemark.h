// Runs the built tidemark executable in a directory of its own, as a user would, and
// collects what it leaves: exit status, standard output and error, and files.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tidemark::testing {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string Quote(const std::string& s) {
  std::string q(1, '\'');
  for (char c : s) {
    if (c == '\'') {
      q.append("'\\''");
    } else {
      q.push_back(c);
    }
  }
  q.push_back('\'');
  return q;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh, empty working directory, under the running test's own name: ctest runs each
// test in a process of its own, side by side, so two tests never share a directory.
inline std::filesystem::path FreshDir(const std::string& name) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string owner =
      test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-tests";
  const auto dir = std::filesystem::path(TIDEMARK_BINARY_DIR) / "show-runs" / owner / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The command that runs tidemark with `args`; `env` entries are NAME=value, and ULTRASND
// and BLASTER are unset unless given.
inline std::string TidemarkCommand(const std::vector<std::string>& args,
                                   const std::vector<std::string>& env = {}) {
  std::string cmd = "env -u ULTRASND -u BLASTER";
  for (const auto& e : env) cmd.append(" ").append(Quote(e));
  cmd.append(" ").append(Quote(std::string(TIDEMARK_BINARY_DIR) + "/runner/tidemark"));
  for (const auto& a : args) cmd.append(" ").append(Quote(a));
  return cmd;
}

// Runs a shell command line whose standard error goes to `err_file`. A headless show runs
// until Escape, so a run that misses its --until would go on forever, writing its WAV as
// fast as the machine allows: the run is stopped after two minutes, and no file it writes
// may pass 256 MiB.
inline RunResult RunShell(const std::string& command, const std::filesystem::path& err_file) {
  const std::string cmd = "(ulimit -f 524288; timeout -k 5 120 sh -c " + Quote(command) +
                          ") 2>" + Quote(err_file.string());
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.err = ReadFile(err_file);
  return r;
}

inline RunResult RunTidemark(const std::filesystem::path& dir, const std::vector<std::string>& args,
                             const std::vector<std::string>& env = {}) {
  return RunShell("cd " + Quote(dir.string()) + " && " + TidemarkCommand(args, env),
                  dir / "stderr.txt");
}

}  // namespace tidemark::testing
