// The show at every instruction level the processor has: TIDEMARK_FORMS forces the level,
// the log's first line names each hot loop's form, and the frames and sound are the same
// bytes as with the forms the program chooses itself. So the plain loops, which a
// processor without the vector forms and a build without them run, are covered end to end
// on any machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/forms.h"
#include "tests/show/run_tidemark.h"

namespace tidemark {
namespace {

using testing::FreshDir;
using testing::ReadFile;
using testing::RunTidemark;

// Shots in every part: the flight (10, 700), the pages (1500, 2700), the text (3250 to
// 4400), and the end screen.
const std::vector<std::string> kOutputs = {"a.raw", "b.raw", "c.raw", "d.raw",
                                           "e.raw", "f.raw", "z.raw", "a.wav"};

struct ShowRun {
  std::string firstLine;  // the log's forms line
  std::string restOfLog;
  std::vector<std::string> outputs;
};

ShowRun RunShow(const std::string& name, const std::vector<std::string>& env) {
  const auto dir = FreshDir(name);
  const auto r =
      RunTidemark(dir, {"--headless", "--card", "gus",        "--until", "4400",       "--wav",
                        "a.wav",      "--log",  "run.log",    "--shot",  "10:a.raw",   "--shot",
                        "700:b.raw",  "--shot", "1500:c.raw", "--shot",  "2700:d.raw", "--shot",
                        "3250:e.raw", "--shot", "4350:f.raw", "--shot",  "end:z.raw"},
                  env);
  EXPECT_EQ(r.status, 0) << name << ": " << r.err;
  EXPECT_EQ(r.err, "") << name;
  ShowRun run;
  const std::string log = ReadFile(dir / "run.log");
  const auto eol = log.find('\n');
  run.firstLine = log.substr(0, eol);
  run.restOfLog = eol == std::string::npos ? "" : log.substr(eol + 1);
  for (const std::string& file : kOutputs) {
    run.outputs.push_back(ReadFile(dir / file));
    EXPECT_FALSE(run.outputs.back().empty()) << name << ": " << file;
  }
  return run;
}

TEST(ShowForms, EveryLevelGivesTheSameFramesAndSound) {
  const ShowRun chosen = RunShow("forms-chosen", {});
  const std::string processor(forms::NameOf(forms::ProcessorLevel()));
  EXPECT_EQ(chosen.firstLine.rfind("forms " + processor + " (the processor's): transform=", 0), 0u)
      << chosen.firstLine;
  for (const forms::Level level : forms::kLevels) {
    if (level > forms::ProcessorLevel()) break;
    const std::string name(forms::NameOf(level));
    SCOPED_TRACE(name);
    const ShowRun forced = RunShow("forms-" + name, {"TIDEMARK_FORMS=" + name});
    EXPECT_EQ(forced.firstLine.rfind(
                  "forms " + name + " (forced; the processor's " + processor + "): ", 0),
              0u)
        << forced.firstLine;
    if (level == forms::Level::kPortable) {
      // Every loop runs its plain form.
      for (const char* loop : {"transform", "depth", "span", "light", "part3", "gf1", "sb"}) {
        EXPECT_NE(forced.firstLine.find(std::string(" ") + loop + "=portable"), std::string::npos)
            << loop << " in " << forced.firstLine;
      }
      EXPECT_EQ(forced.firstLine.find("avx"), forced.firstLine.find("avx512)"))
          << "only the processor's level names a vector level: " << forced.firstLine;
    }
    EXPECT_EQ(forced.restOfLog, chosen.restOfLog);
    for (std::size_t i = 0; i < kOutputs.size(); ++i) {
      EXPECT_TRUE(forced.outputs[i] == chosen.outputs[i]) << kOutputs[i] << " differs";
    }
  }
}

// The SB cards' sound, which the player's own mixer makes (in stereo and mono its slots lie
// differently in the run), the same at every level.
TEST(ShowForms, EveryLevelGivesTheSameSbSound) {
  for (const char* card : {"sb-stereo", "sb-mono"}) {
    SCOPED_TRACE(card);
    const auto wav = [&](const std::string& level) {
      const auto dir = FreshDir(std::string("forms-") + card + "-" + level);
      const auto r =
          RunTidemark(dir, {"--headless", "--card", card, "--until", "4400", "--wav", "a.wav"},
                      level.empty() ? std::vector<std::string>{}
                                    : std::vector<std::string>{"TIDEMARK_FORMS=" + level});
      EXPECT_EQ(r.status, 0) << level << ": " << r.err;
      return ReadFile(dir / "a.wav");
    };
    const std::string chosen = wav("");
    EXPECT_GT(chosen.size(), 44u);
    for (const forms::Level level : forms::kLevels) {
      if (level > forms::ProcessorLevel()) break;
      const std::string name(forms::NameOf(level));
      EXPECT_TRUE(wav(name) == chosen) << name << ": the WAV differs";
    }
  }
}

TEST(ShowForms, AValueNamingNoLevelIsAUsageError) {
  const auto dir = FreshDir("forms-bad");
  const auto r = RunTidemark(dir, {"--headless", "--until", "5"}, {"TIDEMARK_FORMS=fast"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("TIDEMARK_FORMS: unknown level 'fast' (portable, avx2 or avx512)"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace tidemark
