/*
 * Tests how a level is picked and which form of a loop then runs. ReadSwitch and FastestAt get
 * their levels as arguments, so their tables give the same answers on any machine. The FormsTest
 * cases use the program's own level and the real processor, so their expected values are worked
 * out from ProcessorLevel().
 */
#include "forms/forms.h"

#include <gtest/gtest.h>

#include <string>

namespace tidemark::forms {
namespace {

using enum Level;

// Leaves the program's level as it found it: unset.
class FormsTest : public ::testing::Test {
 protected:
  // The level outlives a test: without this, a SetLevel would carry over and the LevelSet() check
  // or the unforced log line could fail, depending on test order.
  void TearDown() override { ClearLevel(); }
};

TEST(FormsSwitch, ALevelNamedRunsWhereTheProcessorHasIt) {
  struct Case {
    const char* value;
    Level processor;
    Level runs;
    bool forced;
    bool note;
  };
  const Case cases[] = {
      {nullptr, kAvx512, kAvx512, false, false},  // not set
      {"", kAvx2, kAvx2, false, false},           // set empty: as not set
      {"portable", kAvx512, kPortable, true, false},
      {"portable", kPortable, kPortable, true, false},
      {"avx2", kAvx512, kAvx2, true, false},
      {"avx2", kAvx2, kAvx2, true, false},
      {"avx512", kAvx512, kAvx512, true, false},
      // The processor lacks it: said so, and its own highest level runs.
      {"avx2", kPortable, kPortable, true, true},
      {"avx512", kAvx2, kAvx2, true, true},
      {"avx512", kPortable, kPortable, true, true},
  };
  for (const Case& c : cases) {
    const std::string what =
        std::string(c.value ? c.value : "(unset)") + " on " + std::string(NameOf(c.processor));
    const Setting s = ReadSwitch(c.value, c.processor);
    EXPECT_EQ(s.level, c.runs) << what;
    EXPECT_EQ(s.forced, c.forced) << what;
    EXPECT_TRUE(s.error.empty()) << what;
    // A note must appear exactly when the named level was lowered. Such a setting still counts as
    // forced: avx512 on an avx2 processor runs avx2 with forced true.
    EXPECT_EQ(s.note.empty(), !c.note) << what << ": " << s.note;
    if (c.note) {
      EXPECT_NE(s.note.find(std::string("TIDEMARK_FORMS=") + c.value), std::string::npos) << s.note;
      EXPECT_NE(s.note.find(std::string(NameOf(c.runs)) + ", runs instead"), std::string::npos)
          << s.note;
    }
  }
}

// The match is exact: capitals, a blank on either side or a longer word such as avx512f all make
// the value unknown.
TEST(FormsSwitch, AValueNamingNoLevelIsAnErrorThatShowsTheValue) {
  // Of the 200 characters the message may show 64, followed by three dots.
  const std::string long_value(200, 'a');
  const struct {
    std::string value;
    std::string shown;
  } cases[] = {
      {"AVX2", "'AVX2'"},
      {" avx2", "' avx2'"},
      {"avx2 ", "'avx2 '"},
      {"sse4", "'sse4'"},
      {"avx512f", "'avx512f'"},
      {"x\x01y\\\xff", "'x\\x01y\\x5c\\xff'"},  // unprintable bytes and the backslash escaped
      {long_value, "'" + std::string(64, 'a') + "...'"},  // cut short
  };
  for (const auto& c : cases) {
    const Setting s = ReadSwitch(c.value.c_str(), kAvx512);
    EXPECT_NE(s.error.find("TIDEMARK_FORMS: unknown level " + c.shown), std::string::npos)
        << s.error;
    EXPECT_NE(s.error.find("portable, avx2 or avx512"), std::string::npos) << s.error;
    // A bad value forces nothing, and the level falls back to the one passed in for the processor.
    EXPECT_FALSE(s.forced);
    EXPECT_EQ(s.level, kAvx512);
  }
}

// One form for each level, in the order of the levels, so a form's index equals its level's
// number. The tests that cast a Level to an index or a count depend on this.
constexpr std::array<Form, 3> kEveryLevel = {
    {{"plain", kPortable}, {"two", kAvx2}, {"five", kAvx512}}};
// Two forms share a level here, and the later one has to win: index 2 at kAvx2 and also at
// kAvx512.
constexpr std::array<Form, 3> kTwoAtOneLevel = {
    {{"plain", kPortable}, {"two", kAvx2}, {"two-more", kAvx2}}};
// The gap makes kAvx2 fall back to index 0, while kAvx512 takes index 1, which here is not the
// level's number.
constexpr std::array<Form, 2> kNoAvx2Form = {{{"plain", kPortable}, {"five", kAvx512}}};
constexpr std::array<Form, 1> kPlainOnly = {{{"plain", kPortable}}};

TEST(Forms, TheFastestFormIsTheLastTheLevelRuns) {
  const struct {
    std::span<const Form> forms;
    Level level;
    std::size_t fastest;
  } cases[] = {
      {kEveryLevel, kPortable, 0}, {kEveryLevel, kAvx2, 1},      {kEveryLevel, kAvx512, 2},
      {kTwoAtOneLevel, kAvx2, 2},  {kTwoAtOneLevel, kAvx512, 2}, {kNoAvx2Form, kAvx2, 0},
      {kNoAvx2Form, kAvx512, 1},   {kPlainOnly, kAvx512, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FastestAt(Loop{"loop", c.forms}, c.level), c.fastest)
        << c.forms.size() << " forms at " << NameOf(c.level);
  }
}

TEST_F(FormsTest, TheChosenFormFollowsTheProgramsLevel) {
  const Loop loop{"loop", kEveryLevel};
  EXPECT_FALSE(LevelSet());
  EXPECT_EQ(ChosenLevel(), ProcessorLevel());
  // Chosen gives the form's index in the loop's list, comparable with the level only because
  // kEveryLevel has a form for each.
  EXPECT_EQ(Chosen<int>(loop), static_cast<int>(ProcessorLevel()));
  for (const Level level : kLevels) {
    SetLevel(level);
    EXPECT_TRUE(LevelSet());
    // A level above the processor's is clamped to it.
    const Level runs = level <= ProcessorLevel() ? level : ProcessorLevel();
    EXPECT_EQ(ChosenLevel(), runs);
    EXPECT_EQ(Chosen<int>(loop), static_cast<int>(runs));
  }
}

TEST_F(FormsTest, EveryRunnableFormIsOneTheProcessorRunsThePlainLoopFirst) {
  SetLevel(kPortable);  // tests compare every form the processor has, whatever the program runs
  const auto runnable = Runnable<int>(Loop{"loop", kEveryLevel});
  ASSERT_FALSE(runnable.empty());
  EXPECT_EQ(runnable.front(), 0);
  // Portable gives 1 form, avx2 gives 2 and avx512 gives 3, even though the program's level was
  // just set to portable.
  EXPECT_EQ(runnable.size(), static_cast<std::size_t>(ProcessorLevel()) + 1);
}

TEST_F(FormsTest, TheLogLineNamesTheLevelAndEachLoopsForm) {
  // Loop b has no avx2 form, so on an avx2 processor the line reads "forms avx2 (the processor's):
  // a=two b=plain".
  const Loop a{"a", kEveryLevel}, b{"b", kNoAvx2Form};
  EXPECT_EQ(Describe({&a, &b}),
            "forms " + std::string(NameOf(ProcessorLevel())) + " (the processor's): a=" +
                std::string(kEveryLevel[static_cast<std::size_t>(ProcessorLevel())].name) +
                " b=" + (ProcessorLevel() == kAvx512 ? "five" : "plain"));
  // Setting a level changes the wording to "forced", even on a processor whose own level is
  // portable.
  SetLevel(kPortable);
  EXPECT_EQ(Describe({&a, &b}), "forms portable (forced; the processor's " +
                                    std::string(NameOf(ProcessorLevel())) + "): a=plain b=plain");
}

TEST(Forms, LevelNamesAreTheSwitchsWords) {
  EXPECT_EQ(NameOf(kPortable), "portable");
  EXPECT_EQ(NameOf(kAvx2), "avx2");
  EXPECT_EQ(NameOf(kAvx512), "avx512");
  for (const Level level : kLevels) {
    // Passing kAvx512 as the processor keeps each name from being lowered, so the level read back
    // must be the one named.
    EXPECT_EQ(ReadSwitch(std::string(NameOf(level)).c_str(), kAvx512).level, level);
  }
}

}  // namespace
}  // namespace tidemark::forms
