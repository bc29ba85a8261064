#include "runner/progress_line.h"

#include <gtest/gtest.h>

namespace tidemark::runner {
namespace {

TEST(ProgressText, TickPartShareAndSpeed) {
  EXPECT_EQ(ProgressText(12'345, 2, 31'405, 812.4), "tick 12345  part 2  39 % of 31405  812x real time");
  EXPECT_EQ(ProgressText(100, 1, std::nullopt, 3.0), "tick 100  part 1  3x real time");
  // Escape is pressed at the end tick; the frame or two after it stay at 100 %.
  EXPECT_EQ(ProgressText(3'002, 3, 3'000, 1.0), "tick 3002  part 3  100 % of 3000  1x real time");
}

TEST(ProgressLine, NothingWhenNotATerminal) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    ProgressLine line(file);
    for (int i = 0; i < 100'000; ++i) line.Update(i, 1, 200'000, i / 70.0);
  }
  EXPECT_EQ(std::ftell(file), 0);
  std::fclose(file);
}

}  // namespace
}  // namespace tidemark::runner
