/*
 * Copies the DOS environment out of emulated memory, searches the copy for a variable name and
 * parses the numbers behind it. Find yields the position where a ValueReader starts, and each read
 * moves that position on, so fields have to be taken in the order they stand.
 */
#include "setup/environment.h"

#include <algorithm>

#include "dosapi/calls.h"

namespace tidemark::setup {

EnvironmentBlock EnvironmentBlock::Read(platform::MachineInterface& m) {
  const std::uint16_t psp = dosapi::GetPsp(m);
  const std::uint16_t segment = m.memory().Read16(platform::FarPtr{0x2C, psp}.Linear());
  const std::uint32_t start = platform::FarPtr{0, segment}.Linear();
  // A segment of A000h or above gives an empty block, which also keeps the subtraction below from
  // wrapping.
  if (start >= kConventionalEnd) return EnvironmentBlock({});
  const auto size =
      static_cast<std::uint32_t>(std::min<std::uint32_t>(kLargestBlock, kConventionalEnd - start));
  const auto bytes = m.memory().Bytes(start, size);
  return EnvironmentBlock({bytes.begin(), bytes.end()});
}

// `name` must not be empty: its first character is read before any length is compared.
std::optional<std::size_t> EnvironmentBlock::Find(std::string_view name) const {
  std::size_t matched = 0;
  for (std::size_t p = 0; p < bytes_.size(); ++p) {
    const std::uint8_t byte = bytes_[p];
    if (byte == static_cast<std::uint8_t>(name[matched])) {
      if (++matched == name.size()) return p + 1;
    } else {
      if (byte == 1) return std::nullopt;
      matched = 0;
    }
  }
  return std::nullopt;
}

std::uint16_t ValueReader::Hex() {
  std::uint16_t value = 0;
  for (;;) {
    // Past the block At gives 0, which is below "0" and so ends the number.
    const std::uint8_t c = block_.At(position_++);
    if (c < '0' || c > 'F') return value;
    int digit = c - '0';
    // "A" lies 17 above "0", and taking off 7 makes it 10.
    if (digit >= 'A' - '0') digit -= 'A' - '9' - 1;
    value = static_cast<std::uint16_t>(value * 16 + digit);
  }
}

std::uint16_t ValueReader::Decimal() {
  std::uint16_t value = 0;
  for (;;) {
    const std::uint8_t c = block_.At(position_++);
    if (c < '0' || c > '9') return value;
    value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
  }
}

}  // namespace tidemark::setup
