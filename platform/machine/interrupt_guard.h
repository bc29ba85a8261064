// The main thread's interrupt flag and the lock behind it, kept by one rule: the main
// thread holds the lock exactly while its interrupt flag is clear.
//
//   CLI in the main program: Disable(), which takes the lock
//   STI in the main program: Enable(), which gives it back
//   a main-thread interrupt handler runs in a HandlerFrame: its interrupt gate is
//   Disable(), its IRET is Enable(), a no-op when the handler already did STI (which let
//   the sound side in, as it would on the PC)
//
// The sound side holds the lock around each of its handlers, and the port bus holds it
// while its table changes, so the main program's critical sections, its interrupt
// handlers, sound-side handlers and port claims all exclude each other.
// Recursive: the headless host runs the sound side on the main thread, possibly while the
// main thread has interrupts disabled.
#pragma once

#include "platform/machine/machine_lock.h"

namespace tidemark::platform {

class InterruptGuard {
 public:
  // `shared`: whether another thread may run the sound side (see MachineLock).
  explicit InterruptGuard(bool shared = true) : mutex_(shared) {}

  // Main thread only.
  bool enabled() const { return enabled_; }
  void Disable() {
    if (!enabled_) return;
    mutex_.lock();
    enabled_ = false;
  }
  void Enable() {
    if (enabled_) return;
    enabled_ = true;
    mutex_.unlock();
  }

  // The interrupt gate and the IRET around a main-thread handler.
  class HandlerFrame {
   public:
    explicit HandlerFrame(InterruptGuard& guard) : guard_(guard) { guard_.Disable(); }
    ~HandlerFrame() { guard_.Enable(); }
    HandlerFrame(const HandlerFrame&) = delete;
    HandlerFrame& operator=(const HandlerFrame&) = delete;

   private:
    InterruptGuard& guard_;
  };

  // Held by every sound-side handler while it runs, and by changes to the port table.
  RecursiveMachineLock& lock() { return mutex_; }

 private:
  RecursiveMachineLock mutex_;
  bool enabled_ = true;
};

}  // namespace tidemark::platform
