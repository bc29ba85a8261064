// The lock of a piece of machine state that the sound side shares with the main thread.
// A machine whose host runs the sound side on the main thread (headless, the module
// renderer) has one thread only, and there the lock costs nothing: it is told so once, at
// construction, and never changes, so a lock and its unlock always agree.
#pragma once

#include <mutex>

namespace tidemark::platform {

template <class Mutex>
class BasicMachineLock {
 public:
  explicit BasicMachineLock(bool shared) : shared_(shared) {}
  BasicMachineLock(const BasicMachineLock&) = delete;
  BasicMachineLock& operator=(const BasicMachineLock&) = delete;

  void lock() {
    if (shared_) mutex_.lock();
  }
  void unlock() {
    if (shared_) mutex_.unlock();
  }
  bool try_lock() { return !shared_ || mutex_.try_lock(); }
  bool shared() const { return shared_; }

 private:
  Mutex mutex_;
  const bool shared_;
};

using MachineLock = BasicMachineLock<std::mutex>;
using RecursiveMachineLock = BasicMachineLock<std::recursive_mutex>;

}  // namespace tidemark::platform
