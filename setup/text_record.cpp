/*
 * Prints a record by copying its text into the text area and pointing INT 10h at it.
 */
#include "setup/text_record.h"

#include <algorithm>

namespace tidemark::setup {

void TextWriter::Write(const TextRecord& record, std::uint8_t attribute) {
  // At most 63 characters are kept, which leaves the area's last byte for the closing zero.
  const std::string_view text = record.text.substr(0, kAreaBytes - 1);
  auto area = m_.memory().Bytes(platform::FarPtr{0, segment_}.Linear(), kAreaBytes);
  std::copy(text.begin(), text.end(), area.begin());
  area[text.size()] = 0;
  platform::Regs r;
  r.set_ax(0x1300);  // write string, attribute in BL, cursor not moved
  r.set_bh(0);
  r.set_bl(attribute);
  r.set_cx(static_cast<std::uint16_t>(text.size()));
  r.set_dh(record.row);
  r.set_dl(record.column);
  r.es = segment_;
  r.ebp = 0;
  m_.Int(0x10, r);
}

}  // namespace tidemark::setup
