/*
 * Checks the strict number parsers with tables of accepted and refused text. ParseWhole takes a
 * base and a range and ParseDecimal an upper limit; both return whether the text was accepted and
 * write the value through their last argument.
 */
#include "host/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tidemark::platform::host {
namespace {

TEST(NumberText, OnlyDigitsAreANumber) {
  const struct {
    const char* text;
    int base;
    bool ok;
    std::int64_t value;
  } cases[] = {
      {"0", 10, true, 0},           {"3200", 10, true, 3200},
      {"007", 10, true, 7},         {"2147483647", 10, true, 2'147'483'647},
      {"2147483648", 10, false, 0}, {"99999999999999999999", 10, false, 0},
      {"", 10, false, 0},           {"-0", 10, false, 0},
      {"-3", 10, false, 0},         {"+2", 10, false, 0},
      {" 3", 10, false, 0},         {"3 ", 10, false, 0},
      {"1e3", 10, false, 0},        {"0x10", 10, false, 0},
      {"12x", 10, false, 0},        {"1.0", 10, false, 0},
      {"3d0", 16, true, 0x3D0},     {"3D0", 16, true, 0x3D0},
      {"ffff", 16, true, 0xFFFF},   {"0x3d0", 16, false, 0},
      {"-0", 16, false, 0},         {"+220", 16, false, 0},
      {"22g", 16, false, 0},        {"10000", 16, false, 0},
  };
  for (const auto& c : cases) {
    // Start from a value no row expects, so that a write on refusal shows up.
    std::int64_t v = -1;
    // Both ends of the range are allowed: 2147483647 and ffff sit on the upper limit and pass,
    // while 2147483648 and hex 10000 are one above it and fail.
    EXPECT_EQ(ParseWhole(c.text, c.base, 0, c.base == 16 ? 0xFFFF : INT32_MAX, v), c.ok)
        << "'" << c.text << "'";
    // A refused value leaves the output alone.
    EXPECT_EQ(v, c.ok ? c.value : -1) << c.text;
  }
  std::int64_t v = 0;
  EXPECT_FALSE(ParseWhole("0", 10, 1, 16, v)) << "below the range";
  EXPECT_FALSE(ParseWhole("17", 10, 1, 16, v)) << "above the range";
}

// A digit on one side of the point is enough, so ".5" and "2." pass but "." fails. The limit
// itself is accepted: 86400 passes and 86400.5 does not.
TEST(NumberText, ADecimalIsDigitsWithAtMostOnePoint) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"3", true, 3},          {"2.5", true, 2.5},    {".5", true, 0.5},  {"2.", true, 2},
      {"86400", true, 86'400}, {"86400.5", false, 0}, {"", false, 0},     {".", false, 0},
      {"1.2.3", false, 0},     {"1e3", false, 0},     {"0x10", false, 0}, {" 3", false, 0},
      {"3 ", false, 0},        {"+2", false, 0},      {"-1", false, 0},   {"-0", false, 0},
      {"inf", false, 0},       {"nan", false, 0},     {"1,5", false, 0},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(ParseDecimal(c.text, 86'400, v), c.ok) << "'" << c.text << "'";
    EXPECT_EQ(v, c.ok ? c.value : -1) << c.text;
  }
}

}  // namespace
}  // namespace tidemark::platform::host
