// TextRecord: every text of the setup screen and the progress line. A record is written
// with the video BIOS's write-string function at its place, without moving the cursor.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine/machine_interface.h"

namespace tidemark::setup {

struct TextRecord {
  std::uint8_t column;
  std::uint8_t row;
  std::uint8_t attribute;  // low nibble foreground, bits 4-6 background, bit 7 blink
  std::string_view text;
};

// Writes records to the text screen. The BIOS reads the text from ES:BP, so each text is
// first copied into the program's text area: kAreaBytes of its own conventional memory at
// offset 0 of `segment`. (DOS can give no block here: until start-up step 10 shrinks it,
// the program's own block holds all free memory.)
class TextWriter {
 public:
  static constexpr std::uint16_t kAreaBytes = 64;

  TextWriter(platform::MachineInterface& m, std::uint16_t segment) : m_(m), segment_(segment) {}

  void Write(const TextRecord& record) { Write(record, record.attribute); }
  void Write(const TextRecord& record, std::uint8_t attribute);

 private:
  platform::MachineInterface& m_;
  std::uint16_t segment_;
};

}  // namespace tidemark::setup
