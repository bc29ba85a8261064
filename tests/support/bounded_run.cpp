// Runs one test command and ends it, and every process it started, when it runs too long.
//
//   tidemark_bounded_run COMMAND [ARGS...]
//
// The limit is TIDEMARK_TEST_SECONDS (the build's default, 240 s, unless set). ctest
// starts every test through this: its own timeout kills the test process alone, and the
// show runs a hung test had started (each behind `timeout`, in a process group of its
// own) went on running. Here the
// runner makes itself the reaper of everything below it, so a process whose parent died
// still counts as the test's; at the limit, or when the runner itself is told to stop,
// all of them are ended, and so are any the command left behind when it finished.
// Exit status: the command's; 124 when it was ended at the limit.
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

volatile std::sig_atomic_t stop_signal = 0;

void OnStop(int signal) { stop_signal = signal; }

// Parent of each process on the system, from /proc/PID/stat (the field after the name,
// which may itself hold spaces and parentheses, so it is found after the last ')').
std::map<pid_t, pid_t> Parents() {
  std::map<pid_t, pid_t> parents;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return parents;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    long ppid = 0;
    if (rest >> state >> ppid) parents[static_cast<pid_t>(pid)] = static_cast<pid_t>(ppid);
  }
  closedir(proc);
  return parents;
}

std::vector<pid_t> Descendants() {
  const std::map<pid_t, pid_t> parents = Parents();
  std::vector<pid_t> found{getpid()};
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (const auto& [pid, ppid] : parents) {
      if (ppid == found[i]) found.push_back(pid);
    }
  }
  found.erase(found.begin());
  return found;
}

void ReapAll() {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

// Ends every process below this one: asked first, then killed; returns how many there were.
std::size_t EndDescendants() {
  std::vector<pid_t> first = Descendants();
  for (const pid_t pid : first) kill(pid, SIGTERM);
  for (int i = 0; i < 50 && !Descendants().empty(); ++i) {
    ReapAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (int round = 0; round < 100; ++round) {
    ReapAll();
    const std::vector<pid_t> left = Descendants();
    if (left.empty()) break;
    for (const pid_t pid : left) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ReapAll();
  return first.size();
}

int StatusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tidemark_bounded_run COMMAND [ARGS...]\n");
    return 2;
  }
  long seconds = TIDEMARK_DEFAULT_TEST_SECONDS;
  if (const char* limit = std::getenv("TIDEMARK_TEST_SECONDS")) {
    char* end = nullptr;
    seconds = std::strtol(limit, &end, 10);
    if (end == limit || *end != '\0' || seconds <= 0) {
      std::fprintf(stderr, "tidemark_bounded_run: TIDEMARK_TEST_SECONDS=%s is not a number of seconds\n",
                   limit);
      return 2;
    }
  }
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    std::perror("tidemark_bounded_run: prctl");
    return 2;
  }
  for (const int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, OnStop);

  const pid_t child = fork();
  if (child < 0) {
    std::perror("tidemark_bounded_run: fork");
    return 2;
  }
  if (child == 0) {
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, SIG_DFL);
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "tidemark_bounded_run: cannot run %s: %s\n", argv[1], std::strerror(errno));
    _exit(127);
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int raw = 0;
  for (;;) {
    // Orphans of the test come here too; only the command's own end counts.
    const pid_t done = waitpid(-1, &raw, WNOHANG);
    if (done == child) break;
    if (done > 0) continue;
    if (stop_signal != 0 || std::chrono::steady_clock::now() >= deadline) {
      const bool timed_out = stop_signal == 0;
      if (timed_out) {
        std::fprintf(stderr,
                     "tidemark_bounded_run: %s did not finish within %ld s; ending it and "
                     "every process it started\n",
                     argv[1], seconds);
      }
      const std::size_t ended = EndDescendants();
      if (timed_out) std::fprintf(stderr, "tidemark_bounded_run: %zu processes ended\n", ended);
      return timed_out ? 124 : 128 + stop_signal;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::size_t left = EndDescendants();
  if (left != 0) {
    std::fprintf(stderr, "tidemark_bounded_run: %s left %zu processes running; ended them\n",
                 argv[1], left);
  }
  return StatusOf(raw);
}
