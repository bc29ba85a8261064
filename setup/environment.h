// The program's DOS environment block, read from emulated memory, and the scan the setup
// screen makes of it. The bytes are outside input: the block is read no further than its
// largest size (32 KiB) and never past conventional memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/machine/machine_interface.h"

namespace tidemark::setup {

class EnvironmentBlock {
 public:
  static constexpr std::size_t kLargestBlock = 32 * 1024;
  static constexpr std::uint32_t kConventionalEnd = 0xA0000;

  // Finds the block through the program prefix (DOS 62h; its segment at offset 2Ch).
  static EnvironmentBlock Read(platform::MachineInterface& m);
  explicit EnvironmentBlock(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  // The position just past `name`, scanning the block as one run of bytes: a mismatch
  // restarts the name at the next byte, a match may start inside another variable, and a
  // mismatching byte 1 (the word DOS puts after the last string) ends the search.
  std::optional<std::size_t> Find(std::string_view name) const;
  // 0 past the end of the block.
  std::uint8_t At(std::size_t position) const {
    return position < bytes_.size() ? bytes_[position] : 0;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Numbers in a variable's value; each stops at the first other character and consumes it,
// so the next field starts after one separator.
class ValueReader {
 public:
  ValueReader(const EnvironmentBlock& block, std::size_t position)
      : block_(block), position_(position) {}

  // "0"-"9" and "A"-"F"; the characters between "9" and "A" count as 10 to 16.
  std::uint16_t Hex();
  std::uint16_t Decimal();
  void Skip() { ++position_; }

 private:
  const EnvironmentBlock& block_;
  std::size_t position_;
};

}  // namespace tidemark::setup
