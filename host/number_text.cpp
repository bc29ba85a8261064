#include "host/number_text.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>

namespace tidemark::platform::host {
namespace {

bool IsDigit(char c, int base) {
  if (c >= '0' && c <= '9') return true;
  return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

}  // namespace

bool ParseWhole(std::string_view text, int base, std::int64_t min, std::int64_t max,
                std::int64_t& out) {
  if (text.empty()) return false;
  // from_chars alone would take a leading '-' ("-0" is 0).
  for (const char c : text) {
    if (!IsDigit(c, base)) return false;
  }
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (ec != std::errc{} || end != text.data() + text.size() || v < min || v > max) return false;
  out = v;
  return true;
}

bool ParseDecimal(std::string_view text, double max, double& out) {
  int digits = 0;
  int points = 0;
  for (const char c : text) {
    if (c == '.') {
      ++points;
    } else if (IsDigit(c, 10)) {
      ++digits;
    } else {
      return false;
    }
  }
  if (digits == 0 || points > 1) return false;
  double v = 0;
#if defined(__cpp_lib_to_chars)
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
  if (ec != std::errc{} || end != text.data() + text.size() || !(v <= max)) return false;
#else
  // The web build's libc++ has no floating-point from_chars; strtod reads the same digits
  // (the program never leaves the C locale, whose decimal point is '.').
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  v = std::strtod(copy.c_str(), &end);
  if (errno != 0 || end != copy.c_str() + copy.size() || !(v <= max)) return false;
#endif
  out = v;
  return true;
}

}  // namespace tidemark::platform::host
