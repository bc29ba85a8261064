/*
 * Runs the command-line parser on argument lists and checks the options it returns or the error
 * text it leaves. Failures are tested by the part of the message a user needs: the option's name,
 * the reason and the settings on offer. The help text is tested against the parser itself, by
 * feeding the option names it shows back in, and against the setup screen's card names. Changes to
 * the options, the help layout or the messages therefore have to agree with each other here.
 */
#include "runner/options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "setup/setup_screen.h"

namespace tidemark::runner {
namespace {

// The parser needs a string for its error, so a local one takes it and is copied out just when the
// caller asks. The copy is made on success as well, replacing what the caller's string held.
std::optional<Options> Parse(std::vector<std::string> args, std::string* error = nullptr) {
  std::string e;
  auto o = ParseOptions(args, e);
  if (error) *error = e;
  return o;
}

TEST(Options, ParsesTheDocumentedForms) {
  // Mixes the two spellings of a value, a separate argument and one joined by '=', and repeats
  // --shot: the shots are kept in the order given, not overwritten.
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

// Number values must be plain digits: a sign, a leading blank, an exponent, a hex prefix or
// trailing letters are refused, even where the value would be in range, as in "-0" or "+2". With
// two object files the message names the second, since the first was acceptable when it was read.
TEST(Options, UsageErrorsNameTheOffendingOption) {
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--until"}, "--until"},
      {{"--until", "-3"}, "--until"},
      {{"--until", "12x"}, "--until"},
      {{"--until", "-0"}, "--until"},
      {{"--until", "+2"}, "--until"},
      {{"--until", " 3"}, "--until"},
      {{"--until", "1e3"}, "--until"},
      {{"--until", "0x10"}, "--until"},
      {{"--scale", "+2"}, "--scale"},
      {{"--xms-kb", " 64"}, "--xms-kb"},
      {{"--shot", "+5:x.png"}, "--shot"},
      {{"--hardware", "sb16:-0"}, "--hardware"},
      {{"--hardware", "sb16:220,+5"}, "--hardware"},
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
      {{"--record-fps", "60"}, "--record"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Parse(c.args, &error)) << c.args[0];
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

// Ports are read as hexadecimal, so gus:40 falls on 40-43. For sb16:0,0,0 the reason looked for is
// the IRQ, while the offer looked for is the list of ports: one message carries both.
TEST(Options, CardsOnThePcsOwnLinesOrPortsAreRefusedWithWhatTheCardOffers) {
  const struct {
    const char* hardware;
    const char* why;
    const char* offers;
  } cases[] = {
      {"sb16:220,0,1", "IRQ 0 is the interval timer's line", "IRQ 2, 5, 7 or 10"},
      {"sb16:0,0,0", "IRQ 0 is the interval timer's line", "port 220, 240, 260 or 280"},
      {"sb16:220,1,1", "IRQ 1 is the keyboard controller's line", "IRQ 2, 5, 7 or 10"},
      {"sbpro:220,8", "IRQ 8 is the real-time clock's line", "an sbpro can be set to port 220 or 240"},
      {"sb:240,0", "IRQ 0", "an sb can be set to port 220 or 240 and IRQ 2, 3, 5 or 7"},
      {"gus:40", "ports 40-43 are the interval timer's", "210, 220, 230, 240, 250 or 260"},
      {"gus:20", "ports 20-21 are the interrupt controller's", "a gus can be set to port 210"},
      {"gus:60", "ports 60-64 are the keyboard controller's", "a gus can be set to port 210"},
      {"sb16:3d0,7,1", "ports 3C0-3DF are the VGA's", "an sb16 can be set to"},
      {"gus:240 awe32:3c0,5,1", "ports 3C0-3DF are the VGA's", "an awe32 can be set to"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Parse({"--hardware", c.hardware}, &error)) << c.hardware;
    // rfind with position 0 can match only at the start of the string, so this is a test for a
    // prefix.
    EXPECT_EQ(error.rfind("bad value for --hardware: '", 0), 0u) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_NE(error.find(c.offers), std::string::npos) << error;
  }
  // Off the PC's own lines and ports a card may sit anywhere, as the setup screen offers.
  for (const char* hardware : {"sb16:220,2,1", "sb:200,3,0", "sbpro:290,15,3", "gus:200"}) {
    std::string error;
    // The list of offers is advice, not the limit: sbpro:290,15,3 parses, though the message for
    // an sbpro offers ports 220 and 240.
    EXPECT_TRUE(Parse({"--hardware", hardware}, &error)) << hardware << ": " << error;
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
    // Two blanks at indexes 22 and 23 mean that help text follows at index 24, so the cut leaves
    // just the name and its value. Without the cut, a flag's first help word would be taken for
    // its value. The size test comes first because substr throws when it starts past the end of a
    // short line.
    const std::string synopsis =
        line.size() > 24 && line.substr(22, 2) == "  " ? line.substr(0, 22) : line;
    std::istringstream words(synopsis);
    std::string first;
    std::string value;
    words >> first;
    // For "-h, --name" the first word ends in a comma; the long name after it is the one tried.
    if (first.back() == ',') words >> first;
    words >> value;
    const bool flag = value.empty();
    std::vector<std::string> args = {first};
    // 1:x is a filler that many options will refuse. That is enough: a "bad value" error shows
    // that the name was known and took a value, whereas any other error fails the test.
    if (!flag) args.push_back(first == "--card" ? "gus" : first == "--cpu" ? "386" : "1:x");
    std::string error;
    const bool parsed = ParseOptions(args, error).has_value();
    EXPECT_TRUE(parsed || error.rfind("bad value", 0) == 0) << line << ": " << error;
    ++options;
  }
  // Guards against a layout change that makes the loop skip lines unnoticed. An option line added
  // to the help or taken from it needs this number changed too.
  EXPECT_EQ(options, 24);
}

TEST(Options, HelpNamesTheFormsSwitchAndEveryLevel) {
  const std::string help = HelpText();
  EXPECT_NE(help.find("\nEnvironment:\n  TIDEMARK_FORMS=portable|avx2|avx512\n"), std::string::npos)
      << help;
  EXPECT_NE(help.find("first line of --log names each loop's"), std::string::npos);
}

TEST(Options, HelpNamesEveryCardAndEveryExitStatus) {
  const std::string help = HelpText();
  std::string cards;
  for (const std::string_view name : setup::kCardNames) {
    // Joins the names with '|' in table order, so the help must list the same cards in the same
    // order.
    cards.append(cards.empty() ? "" : "|").append(name);
    EXPECT_EQ(Parse({"--card", std::string(name)})->card, setup::CardFromName(name));
  }
  EXPECT_NE(help.find("--card " + cards + "\n"), std::string::npos);
  for (const char* key : {"\n  F11, Alt+Enter ", "\n  F12 ", "\n  Pause "}) {
    EXPECT_NE(help.find(key), std::string::npos) << key;
  }
  // The line break and the blanks on both sides tie each digit to the start of its own line; a
  // bare digit could match anywhere in the help.
  for (const char* status : {"\n  0  ", "\n  1  ", "\n  2  ", "\n  3  "}) {
    EXPECT_NE(help.find(status), std::string::npos) << status;
  }
}

TEST(Options, RecordSettingsNeedRecord) {
  const auto o = Parse({"--record", "x.mkv", "--record-scale", "2", "--record-fps", "60"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->record, "x.mkv");
  EXPECT_EQ(o->recordScale, 2);
  EXPECT_EQ(o->recordFps, 60);
  std::string error;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--record-scale", "2"}, {"--record-fps", "60"}}) {
    EXPECT_FALSE(ParseOptions(args, error)) << args[0];
    EXPECT_NE(error.find("need --record"), std::string::npos) << error;
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--record", "x.mkv", "--record-scale", "0"},
        {"--record", "x.mkv", "--record-scale", "17"},
        {"--record", "x.mkv", "--record-fps", "0"}}) {
    // args[3] is the value under test, as the first two arguments are the valid --record pair.
    // That pair is needed so that the refusal comes from the value and not from a missing
    // --record.
    EXPECT_FALSE(ParseOptions(args, error)) << args[3];
  }
}

}  // namespace
}  // namespace tidemark::runner
