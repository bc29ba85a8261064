/*
 * Feeds short track texts to the parser and checks the cells that come back or the exception
 * thrown. Single tokens go through First, which pads them to a full track, so a refusal there
 * comes from the token and not from the row count. Whole tracks are parsed directly to check bar
 * lines and length.
 */
#include "tools/module_notation.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tidemark {
namespace {

// An instrument's place in this list, counted from 1, is its sample number in a cell: 'k' gives 1
// and 'l' gives 2.
std::vector<tools::ModuleSample> TwoInstruments() {
  return {{'k', "kick", 428, 64, {}}, {'l', "lead", 428, 40, {}}};
}

// One token on row 0 of an otherwise empty track.
tools::PatternCell First(const std::string& token, char default_instrument = 'l') {
  std::string text = token;
  // The parser takes exactly 64 rows, so 63 rests follow the token.
  for (int i = 1; i < 64; ++i) text += " .";
  return tools::ParseTrack(text, TwoInstruments(), default_instrument)[0];
}

TEST(ModuleNotation, TokensBecomeCells) {
  struct Case {
    const char* token;
    int sample, period, effect, parameter;
  } cases[] = {
      {".", 0, 0, 0, 0},          {"^", 0, 0, 0xA, 0x0F},       {"k", 1, 428, 0, 0},
      {"C1", 2, 856, 0, 0},       {"A2", 2, 254, 0, 0},         {"C#3", 2, 202, 0, 0},
      {"B3", 2, 113, 0, 0},       {"A1k", 1, 508, 0, 0},        {"E3:305", 2, 170, 0x3, 0x05},
      {".:A01", 0, 0, 0xA, 0x01}, {"k:EB8", 1, 428, 0xE, 0xB8},
  };
  // A note without a letter takes the default 'l', so A2 has sample 2, while A1k names sample 1
  // itself. The part after the colon is one hex digit of effect and two of parameter: EB8 gives
  // 0xE and 0xB8.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    const tools::PatternCell cell = First(c.token);
    EXPECT_EQ(cell.sample, c.sample);
    EXPECT_EQ(cell.period, c.period);
    EXPECT_EQ(cell.effect, c.effect);
    EXPECT_EQ(cell.parameter, c.parameter);
  }
}

TEST(ModuleNotation, BarLinesAreSkippedAndEveryRowCounts) {
  std::string text;
  for (int bar = 0; bar < 4; ++bar) text += "k . . . | . . . . | . . . . | . . . . |\n";
  const tools::Track t = tools::ParseTrack(text, TwoInstruments(), 0);
  for (int row = 0; row < 64; ++row) EXPECT_EQ(t[row].sample, row % 16 == 0 ? 1 : 0) << row;
}

TEST(ModuleNotation, MistakesAreRefused) {
  for (const char* token : {"H2", "A4", "A0", "Az", "z", "A2:C1", "A2:G00", "^:C20", "A2kk"}) {
    SCOPED_TRACE(token);
    EXPECT_THROW(First(token), std::invalid_argument);
  }
  EXPECT_THROW(First("A2", 0), std::invalid_argument);  // no default instrument
  EXPECT_THROW(tools::ParseTrack(". . .", TwoInstruments(), 0), std::invalid_argument);
  std::string long_track;
  for (int i = 0; i < 65; ++i) long_track += ". ";
  EXPECT_THROW(tools::ParseTrack(long_track, TwoInstruments(), 0), std::invalid_argument);
}

}  // namespace
}  // namespace tidemark
