// For code that a fault could send into a loop for ever (a clip that never converges): runs
// it on a thread of its own and waits at most `limit`. A thread that does not finish
// cannot be stopped, so the test process ends at once, naming what hung, instead of
// waiting for the suite's timeout.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <utility>

namespace tidemark::testing {

template <class F>
void FinishesWithin(std::chrono::milliseconds limit, const char* what, F&& f) {
  std::packaged_task<void()> task(std::forward<F>(f));
  std::future<void> done = task.get_future();
  std::thread worker(std::move(task));
  if (done.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "%s did not finish within %lld ms\n", what,
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }
  worker.join();
  done.get();  // rethrows what the code threw
}

}  // namespace tidemark::testing
