/*
 * Writes two decimal digits over the "00" at indices 12 and 13 of a fixed line, so 7 shows as
 * "07%".
 */
#include "setup/progress_line.h"

#include <string>

#include "setup/text_record.h"

namespace tidemark::setup {

void PrintProgress(platform::MachineInterface& m, int value, std::uint16_t textSegment) {
  std::string text = "Please wait 00% calculation complete";
  text[12] = static_cast<char>('0' + value / 10);
  text[13] = static_cast<char>('0' + value % 10);
  TextWriter(m, textSegment).Write({25, 7, 0x0F, text});
}

}  // namespace tidemark::setup
