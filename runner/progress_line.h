// The progress line of a long headless run on a terminal: one line on standard error,
// redrawn in place a few times a second, and wiped at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace tidemark::runner {

// "tick 12345  part 2  39 % of 31405  812x real time"; `end` is the tick the run ends at
// when known.
std::string ProgressText(std::int32_t tick, int part, std::optional<std::int32_t> end,
                         double speed);

class ProgressLine {
 public:
  // Draws only when `out` is a terminal.
  explicit ProgressLine(std::FILE* out);
  ~ProgressLine() { Clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Called once a frame; draws at most four times a second, from the first second on.
  // `machine_seconds` is the machine time run so far.
  void Update(std::int32_t tick, int part, std::optional<std::int32_t> end,
              double machine_seconds);
  // Wipes the line.
  void Clear();

 private:
  std::FILE* out_;
  bool enabled_;
  bool drawn_ = false;
  std::uint32_t calls_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point next_;
};

}  // namespace tidemark::runner
