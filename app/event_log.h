// One line per event the program reaches (start-up step, part change, timeline row taken,
// palette upload, page decode, player call and its result), so a run can be followed from
// outside. The runner writes the lines to the --log file; without it nothing is formatted.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace tidemark::app {

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Write(std::string_view line) = 0;
};

class EventLog {
 public:
  void SetSink(EventSink* sink) { sink_ = sink; }
  bool enabled() const { return sink_ != nullptr; }

  // printf-style; formats only when a sink is set.
  [[gnu::format(printf, 2, 3)]] void Event(const char* format, ...) {
    if (!sink_) return;
    char line[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0)
      sink_->Write(
          std::string_view(line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1));
  }

 private:
  EventSink* sink_ = nullptr;
};

}  // namespace tidemark::app
