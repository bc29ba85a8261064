// What ends a run from outside the program: SIGINT, SIGTERM and SIGHUP, and the window
// closing. The program is asked first: the host holds Escape down and a key wait ends the
// run, so it leaves through its exit path, and the run's status becomes 128 + the signal
// (130, 143, 129) as shells expect. A program that has not ended a second after the
// request is stuck in a loop of its own; a watcher thread then ends the process from
// outside it: it removes the temporary files of targets not yet complete, says so in one
// line, and exits with the same status (3 after a window close).
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "runner/output_file.h"

namespace tidemark::runner {

class RunGuard {
 public:
  // Installs the signal handlers and starts the watcher. One guard at a time. `wake`, if
  // given, is called on the watcher thread as a signal arrives, to wake a host that sleeps
  // in an event wait.
  explicit RunGuard(PendingFiles& pending, std::function<void()> wake = {});
  // The run has ended: the watcher stops (the handlers stay, and only record).
  ~RunGuard();
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

  // The first of SIGINT, SIGTERM and SIGHUP received, or 0; the hosts read it at their
  // service points.
  static const std::atomic<int>& signal();
  // The window closed: the run has a second to end.
  void WindowClosed();

 private:
  void Watch();
  void Post(char event);

  PendingFiles& pending_;
  const std::function<void()> wake_;
  int pipe_[2] = {-1, -1};
  std::thread watcher_;
};

}  // namespace tidemark::runner
