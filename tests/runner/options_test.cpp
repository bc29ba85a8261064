#include "runner/options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "setup/setup_screen.h"

namespace tidemark::runner {
namespace {

std::optional<Options> Parse(std::vector<std::string> args, std::string* error = nullptr) {
  std::string e;
  auto o = ParseOptions(args, e);
  if (error) *error = e;
  return o;
}

TEST(Options, ParsesTheDocumentedForms) {
  const auto o = Parse({"--headless", "--until", "50", "--shot", "setup:s.png", "--shot=10:g.png",
                        "--shot", "end:e.png", "--cpu", "v86", "--xms-kb", "2859", "--card", "gus",
                        "--keys", "left,K,enter", "--log", "run.log"});
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->until, 50);
  ASSERT_EQ(o->shots.size(), 3u);
  EXPECT_EQ(o->shots[0].when, Shot::When::kSetup);
  EXPECT_EQ(o->shots[1].when, Shot::When::kTick);
  EXPECT_EQ(o->shots[1].tick, 10);
  EXPECT_EQ(o->shots[1].file, "g.png");
  EXPECT_EQ(o->shots[2].when, Shot::When::kEnd);
  EXPECT_EQ(o->cpu, platform::CpuModel::kV86);
  EXPECT_EQ(o->xmsKb, 2859u);
  EXPECT_EQ(o->card, CardType::kGravis);
  EXPECT_EQ(o->keys, "left,K,enter");
  EXPECT_EQ(o->log, "run.log");
  EXPECT_FALSE(o->objectFile);
  EXPECT_FALSE(o->wavCardRate);
  EXPECT_TRUE(Parse({"--wav", "a.wav", "--wav-rate", "card"})->wavCardRate);
  EXPECT_FALSE(Parse({"--wav", "a.wav", "--wav-rate", "44100"})->wavCardRate);
}

TEST(Options, UsageErrorsNameTheOffendingOption) {
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--until"}, "--until"},
      {{"--until", "-3"}, "--until"},
      {{"--until", "12x"}, "--until"},
      {{"--cpu", "486"}, "--cpu"},
      {{"--card", "adlib"}, "--card"},
      {{"--shot", "nocolon"}, "--shot"},
      {{"--shot", "soon:x.png"}, "--shot"},
      {{"--xms-kb", "70000"}, "--xms-kb"},
      {{"--scale", "0"}, "--scale"},
      {{"a.obj", "b.obj"}, "b.obj"},
      {{"--headless=yes"}, "--headless"},
      {{"--shot="}, "--shot"},
      {{"--wav-rate", "48000"}, "--wav-rate"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Parse(c.args, &error)) << c.args[0];
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

TEST(Options, HelpFitsEightyColumnsAndEveryOptionItShowsParses) {
  std::istringstream help(HelpText());
  int options = 0;
  for (std::string line; std::getline(help, line);) {
    EXPECT_LE(line.size(), 80u) << line;
    // Option lines start "  --name" or "  -h, --name"; help starts in column 25 when the
    // name and its value leave room for it on the same line.
    if (line.rfind("  -", 0) != 0) continue;
    const std::string synopsis =
        line.size() > 24 && line.substr(22, 2) == "  " ? line.substr(0, 22) : line;
    std::istringstream words(synopsis);
    std::string first;
    std::string value;
    words >> first;
    if (first.back() == ',') words >> first;
    words >> value;
    const bool flag = value.empty();
    std::vector<std::string> args = {first};
    if (!flag) args.push_back(first == "--card" ? "gus" : first == "--cpu" ? "386" : "1:x");
    std::string error;
    const bool parsed = ParseOptions(args, error).has_value();
    EXPECT_TRUE(parsed || error.rfind("bad value", 0) == 0) << line << ": " << error;
    ++options;
  }
  EXPECT_EQ(options, 19);
}

TEST(Options, HelpNamesEveryCardAndEveryExitStatus) {
  const std::string help = HelpText();
  std::string cards;
  for (const std::string_view name : setup::kCardNames) {
    cards.append(cards.empty() ? "" : "|").append(name);
    EXPECT_EQ(Parse({"--card", std::string(name)})->card, setup::CardFromName(name));
  }
  EXPECT_NE(help.find("--card " + cards + "\n"), std::string::npos);
  for (const char* status : {"\n  0  ", "\n  1  ", "\n  2  ", "\n  3  "}) {
    EXPECT_NE(help.find(status), std::string::npos) << status;
  }
}

TEST(Options, FeaturesOfUnbuiltSubsystemsAreReported) {
  EXPECT_TRUE(UnavailableFeature(*Parse({})).empty());
  EXPECT_NE(UnavailableFeature(*Parse({"--record", "x.mkv"})).find("--record"), std::string::npos);
  EXPECT_TRUE(UnavailableFeature(*Parse({"scene.obj"})).empty());
}

}  // namespace
}  // namespace tidemark::runner
