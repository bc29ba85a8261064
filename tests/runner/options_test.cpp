#include "runner/options.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(o->card, "gus");
  EXPECT_EQ(o->keys, "left,K,enter");
  EXPECT_EQ(o->log, "run.log");
  EXPECT_FALSE(o->objectFile);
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
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Parse(c.args, &error)) << c.args[0];
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

TEST(Options, FeaturesOfUnbuiltSubsystemsAreReported) {
  EXPECT_TRUE(UnavailableFeature(*Parse({})).empty());
  EXPECT_NE(UnavailableFeature(*Parse({"--wav", "x.wav"})).find("--wav"), std::string::npos);
  EXPECT_TRUE(UnavailableFeature(*Parse({"scene.obj"})).empty());
}

}  // namespace
}  // namespace tidemark::runner
