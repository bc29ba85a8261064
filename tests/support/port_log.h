// A machine for card-layer tests that records every port access and interrupt flag change
// as text ("out 240 3", "in 246", "cli"), so a test can compare the traffic with a
// sequence written out from the card's rules. Reads answer through `answer`.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine/machine_interface.h"

namespace tidemark::testing {

class PortLog final : public platform::MachineInterface {
 public:
  std::uint8_t In(std::uint16_t port) override {
    log.push_back("in " + Hex(port));
    return answer ? answer(port) : 0;
  }
  void Out(std::uint16_t port, std::uint8_t value) override {
    log.push_back("out " + Hex(port) + " " + Hex(value));
  }
  void Int(std::uint8_t, platform::Regs&) override {}
  void CallFar(platform::FarPtr, platform::Regs&) override {}
  void Cli() override { log.push_back("cli"); }
  void Sti() override { log.push_back("sti"); }
  bool InterruptsEnabled() const override { return true; }
  platform::FarPtr GetVector(std::uint8_t n) override { return vectors[n]; }
  void SetVector(std::uint8_t n, platform::FarPtr p) override { vectors[n] = p; }
  void FramePresented() override {}
  platform::PhysicalMemory& memory() override { return memory_; }
  platform::RoutineTable& routines() override { return routines_; }
  const platform::Cpu& cpu() const override { return cpu_; }

  static std::string Hex(unsigned v) {
    char text[12];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
  }

  std::function<std::uint8_t(std::uint16_t port)> answer;
  std::vector<std::string> log;
  platform::FarPtr vectors[256]{};

 private:
  platform::PhysicalMemory memory_{0};
  platform::RoutineTable routines_;
  platform::Cpu cpu_{platform::CpuModel::k386};
};

}  // namespace tidemark::testing
