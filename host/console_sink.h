// The program's console on the host's standard output: code page 437 bytes as UTF-8, the
// LF CR line breaks as newlines. Written through at once, so messages and the end screen
// appear in order with anything else the process prints.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>

#include "platform/devices/cp437.h"

namespace tidemark::platform::host {

class ConsoleSink {
 public:
  explicit ConsoleSink(std::ostream& out) : out_(out) {}
  void Write(std::span<const std::uint8_t> bytes);

 private:
  std::ostream& out_;
  ConsoleText text_;
};

}  // namespace tidemark::platform::host
