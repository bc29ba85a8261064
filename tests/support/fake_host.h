// A host for device and program tests: a virtual clock the test moves by hand, console
// output collected in a string, and key waits answered by a callback.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/machine/host.h"

namespace tidemark::testing {

class FakeHost : public platform::Host {
 public:
  platform::Clocks Now() override { return now; }
  void OnStatusPoll() override { now += status_poll_step; }
  platform::Clocks StatusPollStep() const override { return status_poll_step; }
  void OnStatusPolls(std::int64_t polls) override { now += polls * status_poll_step; }
  void OnPresent() override {
    ++presents;
    if (on_present) on_present();
  }
  void WaitForKey() override {
    if (!on_wait_for_key) throw std::runtime_error("test waited for a key with none scripted");
    on_wait_for_key();
  }
  void ConsoleWrite(std::span<const std::uint8_t> bytes) override {
    console.append(bytes.begin(), bytes.end());
  }
  bool SoundOnOwnThread() const override { return sound_thread; }

  platform::Clocks now = 0;
  platform::Clocks status_poll_step = 0;
  // Whether a test may run the sound side on a thread of its own; read when the machine
  // is built.
  bool sound_thread = true;
  int presents = 0;
  std::string console;
  std::function<void()> on_present;
  std::function<void()> on_wait_for_key;
};

}  // namespace tidemark::testing
