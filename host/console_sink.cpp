/*
 * Passes each span through one ConsoleText member, flushing after every write.
 */
#include "host/console_sink.h"

namespace tidemark::platform::host {

void ConsoleSink::Write(std::span<const std::uint8_t> bytes) {
  out_ << text_.Convert(bytes);
  out_.flush();
}

}  // namespace tidemark::platform::host
