/*
 * Checks that an image whose sample data ends early is filled out and played, and that other
 * images are left alone. Each test builds a full image from TwoSamples, shortens it, and gives it
 * to CompleteSampleData and then PlayModule. The first expects zeros for the missing bytes and a
 * warning; the second expects an empty result and the load's own error.
 */
#include "modplayer/mod_run.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/module_builder.h"

namespace tidemark::testing {
namespace {

using music::PlayerPath;

ModuleSpec TwoSamples() {
  ModuleSpec spec;
  spec.samples[1] = {100, 0, 64, 0, 0};
  spec.samples[2] = {200, 0, 64, 0, 0};
  spec.patterns = {{"C-2 01 ... | C-2 02 ..."}};
  return spec;
}

TEST(ModRun, ASampleCutShortByTheFileEndPlaysItsMissingBytesSilentWithAWarning) {
  const std::vector<std::uint8_t> full = BuildModule(TwoSamples());
  const std::vector<std::uint8_t> cut(full.begin(), full.end() - 150);  // into the last sample
  for (PlayerPath path : {PlayerPath::kGus, PlayerPath::kSb}) {
    std::ostringstream err;
    // The player's own load refuses it.
    EXPECT_EQ(music::ParseModuleHeader(cut, path).error, music::LoadError::kShortSamples);
    const std::vector<std::uint8_t> played = modplayer::CompleteSampleData(cut, path, "a.mod", err);
    // Fatal, because the checks below index played by cut.size() and would run past the end of a
    // shorter result.
    ASSERT_EQ(played.size(), full.size());
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), played.begin()));
    EXPECT_TRUE(std::all_of(played.begin() + static_cast<long>(cut.size()), played.end(),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_NE(err.str().find("a.mod: warning: the file ends 150 bytes short"), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("sample 2"), std::string::npos) << err.str();

    modplayer::ModOptions options;
    options.file = "a.mod";
    options.path = path;
    options.seconds = 0.5;
    options.trace = true;
    std::ostringstream out, run_err;
    // PlayModule gets the cut image, not played, so it must complete the data itself and warn on
    // its own stream.
    EXPECT_EQ(modplayer::PlayModule(options, cut, out, run_err), 0) << run_err.str();
    EXPECT_NE(run_err.str().find("warning"), std::string::npos);
    EXPECT_NE(out.str().find(" | 01  428 64 000 | 02  428 64 000"), std::string::npos);
  }
}

TEST(ModRun, CompleteAndOtherwiseBrokenFilesAreLeftToTheLoad) {
  const std::vector<std::uint8_t> full = BuildModule(TwoSamples());
  // 1,500 bytes stop inside the pattern data, before the samples, so zeros for sample bytes could
  // not complete this image.
  const std::vector<std::uint8_t> short_patterns(full.begin(), full.begin() + 1500);
  for (const auto* image : {&full, &short_patterns}) {
    std::ostringstream err;
    EXPECT_TRUE(modplayer::CompleteSampleData(*image, PlayerPath::kGus, "a.mod", err).empty());
    EXPECT_EQ(err.str(), "");
  }
  modplayer::ModOptions options;
  options.file = "a.mod";
  std::ostringstream out, err;
  EXPECT_EQ(modplayer::PlayModule(options, short_patterns, out, err), 1);
  EXPECT_NE(err.str().find("a.mod: the image ends inside the pattern data"), std::string::npos)
      << err.str();
}

}  // namespace
}  // namespace tidemark::testing
