/*
 * Formats a run's position and speed and redraws them in place on a terminal. Update filters first
 * by call count, then by clock; drawn_ lets Clear run again harmlessly from the destructor.
 */
#include "runner/progress_line.h"

#include <unistd.h>

namespace tidemark::runner {

std::string ProgressText(std::int32_t tick, int part, std::optional<std::int32_t> end,
                         double speed) {
  char text[128];
  int n = std::snprintf(text, sizeof text, "tick %d  part %d", tick, part);
  if (end && *end > 0) {
    // Tick 12345 of 31405 gives 39.3, shown as 39; a tick beyond the end shows 100.
    const double share = 100.0 * tick / *end;
    n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "  %.0f %% of %d",
                       share > 100 ? 100 : share, *end);
  }
  std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "  %.0fx real time", speed);
  return text;
}

ProgressLine::ProgressLine(std::FILE* out)
    : out_(out),
      enabled_(isatty(fileno(out)) == 1),
      start_(std::chrono::steady_clock::now()),
      next_(start_ + std::chrono::seconds(1)) {}

void ProgressLine::Update(std::int32_t tick, int part, std::optional<std::int32_t> end,
                          double machine_seconds) {
  // The clock is read every 64th frame only: a headless frame takes microseconds.
  if (!enabled_ || (calls_++ & 63) != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return;
  // Counted from now rather than from the missed due time, so a stall causes no burst of redraws.
  next_ = now + std::chrono::milliseconds(250);
  // At least one second, because next_ starts a second after start_; the division below cannot
  // meet zero.
  const double real = std::chrono::duration<double>(now - start_).count();
  const std::string text = ProgressText(tick, part, end, machine_seconds / real);
  std::fprintf(out_, "\r%s\033[K", text.c_str());
  std::fflush(out_);
  drawn_ = true;
}

void ProgressLine::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
  drawn_ = false;
}

}  // namespace tidemark::runner
