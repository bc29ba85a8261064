// Numbers typed on a command line, read one way for every option of both programs: digits
// only, nothing around them. A sign, a blank, an exponent, a "0x" or a trailing character
// refuses the value, so "1e3", "0x10", " 3" and "+2" are never taken for numbers.
#pragma once

#include <cstdint>
#include <string_view>

namespace tidemark::platform::host {

// Decimal digits (base 10) or hexadecimal digits of either case (base 16), from `min` to
// `max`.
bool ParseWhole(std::string_view text, int base, std::int64_t min, std::int64_t max,
                std::int64_t& out);
// Decimal digits with at most one decimal point ("2", "2.5", ".5", "2."), from 0 to `max`.
bool ParseDecimal(std::string_view text, double max, double& out);

}  // namespace tidemark::platform::host
