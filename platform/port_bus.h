// The ISA I/O space: devices claim ports when they are attached; a read of an unclaimed
// port returns 0xFF, as a floating data bus does, and a write to one goes nowhere.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace tidemark::platform {

class PortBus {
 public:
  using Reader = std::function<std::uint8_t(std::uint16_t port)>;
  using Writer = std::function<void(std::uint16_t port, std::uint8_t value)>;

  // Claims ports first..last (inclusive). Either handler may be empty. Claims are made
  // while the machine is assembled, before any thread runs, and then only read.
  void Claim(std::uint16_t first, std::uint16_t last, Reader reader, Writer writer);
  void Release(std::uint16_t first, std::uint16_t last);

  std::uint8_t In(std::uint16_t port) const;
  void Out(std::uint16_t port, std::uint8_t value) const;

 private:
  struct Slot {
    Reader reader;
    Writer writer;
  };
  std::array<Slot, 0x10000> slots_{};
};

}  // namespace tidemark::platform
