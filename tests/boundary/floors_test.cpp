/*
 * Holds the source tree and the build's link graph to the floor plan, then tests the checker
 * itself on a fixture tree and on plans written inline. PlanOf reads and parses a plan file and
 * turns each parse error into a test failure, so a damaged floors.txt is reported with the
 * offences. The tests of the checker compare whole vectors, so the wording, number and order of
 * the messages all count.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/boundary/floor_check.h"

namespace tidemark::boundary {
namespace {

const std::filesystem::path kSource = TIDEMARK_SOURCE_DIR;
// Built from kSource, which has to stay defined above it: globals of one file are initialised in
// order of definition.
const std::filesystem::path kFixture = kSource / "tests/boundary/fixture";

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file);
  // EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value. After a
  // failed open the test is marked failed and goes on with empty text.
  EXPECT_TRUE(in) << "cannot read " << file;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

FloorPlan PlanOf(const std::filesystem::path& file) {
  ParsedPlan parsed = ParseFloors(Read(file));
  for (const auto& e : parsed.errors) ADD_FAILURE() << file.string() << ": " << e;
  return parsed.plan;
}

TEST(Floors, NoIncludeRunsUpwardOrPastTheMachineInterface) {
  const FloorPlan plan = PlanOf(kSource / "tests/boundary/floors.txt");
  for (const auto& offence : CheckIncludes(kSource, plan)) ADD_FAILURE() << offence;
}

TEST(Floors, NoLibraryLinksUpwardAndNoneInACircle) {
  const FloorPlan plan = PlanOf(kSource / "tests/boundary/floors.txt");
  const auto links =
      ParseLinks(Read(std::filesystem::path(TIDEMARK_BINARY_DIR) / "library_links.txt"));
  // The program's own libraries at least, so an empty or unread graph cannot pass.
  std::size_t libraries = 0;
  // The bool adds 0 or 1. Targets without the prefix are not counted but still go through
  // CheckLinks below.
  for (const auto& l : links) libraries += l.target.starts_with("tidemark_");
  EXPECT_GE(libraries, 10u);
  for (const auto& offence : CheckLinks(links, plan)) ADD_FAILURE() << offence;
}

// The fixture breaks each rule once: every offence is named by file and line, and the
// includes that keep to the rules (own folder, lower floor, interface header, system
// header, the folders outside the check) are not.
TEST(Floors, FixtureOffencesNamedByFileAndLine) {
  const FloorPlan plan = PlanOf(kFixture / "floors.txt");
  // stray/lost.h has no line number because the offence is the file's own folder, not one of its
  // includes.
  const std::vector<std::string> expected = {
      "app/reaches_past.h:5: program code includes platform/machine/pic.h; it sees platform/ "
      "only through platform/machine/machine_interface.h",
      "music/gus/beside.cpp:3: includes music/sb/neighbour.h from music/sb, a folder on its "
      "own floor",
      "stray/lost.h: its folder stray lies on no floor",
      "video/draws_up.h:8: includes app/reaches_past.h from a higher floor (app above video)",
      "video/draws_up.h:9: includes app/angle_form.h from a higher floor (app above video)",
      "video/own_folder.h:2: includes nowhere/unlisted.h, which lies on no floor",
  };
  EXPECT_EQ(CheckIncludes(kFixture, plan), expected);
}

TEST(Floors, PlanPlacesAFolderUnderItsNearestListedFolder) {
  // Each line is one floor, counted from 0, so host and host/sdl share floor 2. platform/devices
  // is not listed and climbs to platform on floor 1; hosting merely begins with the letters of
  // host and must find nothing.
  const ParsedPlan parsed = ParseFloors("platform/machine\nplatform\nhost host/sdl\ntests\n");
  ASSERT_TRUE(parsed.errors.empty());
  const struct {
    const char* folder;
    const char* listed;  // nullptr: on no floor
    std::size_t floor;
  } cases[] = {
      {"platform/machine", "platform/machine", 0},
      {"platform/devices", "platform", 1},
      {"platform", "platform", 1},
      {"host/sdl", "host/sdl", 2},
      {"host/audio", "host", 2},
      {"tests/music/sb", "tests", 3},
      {"hosting", nullptr, 0},
      {"", nullptr, 0},
  };
  for (const auto& c : cases) {
    const auto place = parsed.plan.PlaceOf(c.folder);
    if (!c.listed) {
      EXPECT_FALSE(place) << c.folder;
      continue;
    }
    // ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(place) << c.folder;
    EXPECT_EQ(place->folder, c.listed) << c.folder;
    EXPECT_EQ(place->floor, c.floor) << c.folder;
  }
}

TEST(Floors, PlanRefusesAFolderListedTwiceAndAnUnknownRule) {
  const ParsedPlan parsed = ParseFloors("video\nscene3d video\nprograms: video\n");
  const std::vector<std::string> expected = {"line 2: video is listed twice",
                                             "line 3: not a floor nor a rule: programs: video"};
  EXPECT_EQ(parsed.errors, expected);
}

TEST(Floors, LinkCheckNamesCirclesAndUpwardLinks) {
  // low is floor 0, mid and other share floor 1, high is floor 2. Only lib_low's link closes the
  // circle and runs upward; Package::Target is no listed target and must raise no offence.
  const FloorPlan plan = ParseFloors("low\nmid other\nhigh\n").plan;
  const auto links = ParseLinks(
      "lib_low\tlow\tlib_high;Package::Target\n"
      "lib_mid\tmid\tlib_low;lib_other\n"
      "lib_other\tother\t\n"
      "lib_high\thigh\tlib_mid\n"
      "stray\tnowhere\t\n");
  const std::vector<std::string> expected = {
      "circle: lib_high -> lib_mid -> lib_low -> lib_high",
      "lib_low (low) links lib_high (high), a higher floor",
      "lib_mid (mid) links lib_other (other), on its own floor",
      "stray (nowhere): its folder lies on no floor",
  };
  EXPECT_EQ(CheckLinks(links, plan), expected);
}

}  // namespace
}  // namespace tidemark::boundary
