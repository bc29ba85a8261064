#include "runner/run_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "runner/exit_status.h"

namespace tidemark::runner {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TIDEMARK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(TIDEMARK_SANITIZED)
// A sanitizer build runs its exit path several times slower; its tests would otherwise take
// a loaded machine's slow exit for a stuck program.
constexpr auto kGrace = std::chrono::seconds(5);
constexpr const char* kGraceText = "5 seconds";
#else
constexpr auto kGrace = std::chrono::seconds(1);
constexpr const char* kGraceText = "a second";
#endif

// What a signal handler may reach: nothing but these.
std::atomic<int> g_signal{0};
std::atomic<int> g_pipe{-1};

extern "C" void OnSignal(int number) {
  const int saved = errno;
  int none = 0;
  g_signal.compare_exchange_strong(none, number);
  const int fd = g_pipe.load();
  const char event = 's';
  if (fd >= 0) {
    const ssize_t n = ::write(fd, &event, 1);
    static_cast<void>(n);  // a full pipe already holds a wake-up
  }
  errno = saved;
}

const char* SignalName(int number) {
  switch (number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "SIGHUP";
  }
}

}  // namespace

const std::atomic<int>& RunGuard::signal() {
  return g_signal;
}

RunGuard::RunGuard(PendingFiles& pending, std::function<void()> wake)
    : pending_(pending), wake_(std::move(wake)) {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error(std::string("cannot watch for signals: ") + std::strerror(errno));
  }
  g_pipe.store(pipe_[1]);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : kSignals) {
    // A signal ignored by whoever started the run (nohup) stays ignored.
    struct sigaction before {};
    if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(number, &action, nullptr);
  }
  watcher_ = std::thread([this] { Watch(); });
}

RunGuard::~RunGuard() {
  Post('f');
  watcher_.join();
  g_pipe.store(-1);
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void RunGuard::Post(char event) {
  [[maybe_unused]] const ssize_t n = ::write(pipe_[1], &event, 1);
}

void RunGuard::WindowClosed() {
  Post('c');
}

void RunGuard::Watch() {
  using Clock = std::chrono::steady_clock;
  bool stopping = false;
  Clock::time_point deadline{};
  for (;;) {
    int timeout = -1;
    if (stopping) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      timeout = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
    }
    pollfd fd{pipe_[0], POLLIN, 0};
    const int ready = ::poll(&fd, 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0) {
      char events[64];
      const ssize_t n = ::read(pipe_[0], events, sizeof events);
      for (ssize_t i = 0; i < n; ++i) {
        if (events[i] == 'f') return;
        if (events[i] == 's' && wake_) wake_();
        if (!stopping) {
          stopping = true;
          deadline = Clock::now() + kGrace;
        }
      }
      continue;
    }
    if (!stopping || Clock::now() < deadline) continue;
    // The program did not reach its end: it is stuck in a loop that no longer looks at the
    // host. End the process from here.
    pending_.RemoveAll();
    const int number = g_signal.load();
    if (number != 0) {
      std::fprintf(stderr, "tidemark: %s: the program did not end within %s; ended by the host\n",
                   SignalName(number), kGraceText);
    } else {
      std::fprintf(stderr,
                   "tidemark: the window closed and the program did not end within %s; "
                   "ended by the host\n",
                   kGraceText);
    }
    std::fflush(stderr);
    ::_exit(number != 0 ? 128 + number : kExitHostFailure);
  }
}

}  // namespace tidemark::runner
