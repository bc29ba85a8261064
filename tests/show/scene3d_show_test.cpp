// Part 1 from the command line: the object file named there, the scene's tables in
// --dump-tables, the log's count of what part 1 drew, and the scene on screen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "data/assets.h"
#include "tests/support/object_bytes.h"
#include "tests/show/png_reader.h"
#include "tests/show/run_tidemark.h"

namespace tidemark {
namespace {

using testing::FreshDir;
using testing::ReadFile;
using testing::RunTidemark;

void Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

TEST(ShowObjectFile, RefusedFilesEndTheStartUpWithTheirProblemAndStatusOne) {
  const auto dir = FreshDir("object-refused");
  scene3d::testing::ObjectSpec seven = scene3d::testing::Box();
  seven.sectionCount = 7;
  Write(dir / "seven.3d", seven.Bytes());
  std::filesystem::create_directories(dir / "sub");
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"seven.3d", "3D object file seven.3d has 7 sections (1 to 5)"},
      {"missing.3d", "3D object file missing.3d cannot be opened: file not found"},
      {"sub/x.3d", "3D object file sub/x.3d cannot be opened: path not found"},
      // A command tail of one blank: the name is empty.
      {"", "3D object file  cannot be opened: file not found"},
  };
  for (const auto& c : cases) {
    const auto r = RunTidemark(dir, {"--headless", "--card", "silent", c.file});
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    // Through the exit path: the end screen follows.
    EXPECT_NE(r.out.find("\xE2\x96\x88"), std::string::npos) << c.file;
  }
}

TEST(ShowObjectFile, AGoodFileReplacesTheBuiltInObjectAndIsDumpedAsRead) {
  const auto dir = FreshDir("object-good");
  std::vector<std::uint8_t> box = scene3d::testing::Box().Bytes();
  box.push_back(0x77);  // trailing bytes are read and kept, not parsed
  Write(dir / "box.3d", box);
  const auto r = RunTidemark(dir, {"--headless", "--card", "silent", "--until", "5", "--log",
                                   "log.txt", "--dump-tables", "t", "box.3d"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string log = ReadFile(dir / "log.txt");
  EXPECT_NE(log.find("object 0 with 8 vertices and 12 faces"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(dir / "t" / "object.bin"), std::string(box.begin(), box.end()));
}

TEST(ShowScene, TablesLogAndTheSlabsOnScreen) {
  const auto dir = FreshDir("scene");
  const auto r =
      RunTidemark(dir, {"--headless", "--card", "silent", "--until", "1101", "--log", "log.txt",
                        "--dump-tables", "t", "--shot", "0:a.png", "--shot", "1000:d.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string light = ReadFile(dir / "t" / "lightmap.bin");
  const std::string env = ReadFile(dir / "t" / "env.bin");
  const std::string division = ReadFile(dir / "t" / "division.bin");
  ASSERT_EQ(light.size(), 65'536u);
  ASSERT_EQ(env.size(), 512u);
  ASSERT_EQ(division.size(), 1'048'576u);
  EXPECT_EQ(light[128 * 256 + 128], 30);
  EXPECT_EQ(static_cast<std::uint8_t>(env[256]), 128);
  EXPECT_EQ(env[511], 0);
  EXPECT_EQ(division.substr((1 * 1024 + 1) * 4, 4), std::string("\x00\x00\x01\x00", 4));
  // The built-in description: the table's one entry, from offset 8.
  const std::string object = ReadFile(dir / "t" / "object.bin");
  ASSERT_LE(object.size() + 8, data::kObjectTable.size());
  EXPECT_TRUE(std::equal(object.begin(), object.end(), data::kObjectTable.begin() + 8,
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));

  const std::string log = ReadFile(dir / "log.txt");
  const auto at = log.find("part 1 drew ");
  ASSERT_NE(at, std::string::npos) << log;
  unsigned frames = 0, faces = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + at, "part 1 drew %u frames and %u faces", &frames, &faces),
            2);
  EXPECT_GE(frames, 1'101u);
  EXPECT_GT(faces, 50u * frames);

  // Faded in from black; at tick 1000 the slabs fill a good part of the frame in their two
  // hues, red and teal (the background's veins are blue).
  const auto a = testing::ReadPng(dir / "a.png");
  EXPECT_TRUE(std::all_of(a.rgb.begin(), a.rgb.end(), [](std::uint8_t c) { return c == 0; }));
  const auto d = testing::ReadPng(dir / "d.png");
  int red = 0, teal = 0;
  for (std::size_t i = 0; i < d.rgb.size(); i += 3) {
    const int rr = d.rgb[i], g = d.rgb[i + 1], b = d.rgb[i + 2];
    red += rr > 40 && rr > g + b;
    teal += g > 20 && g > rr && std::abs(g - b) < 16;
  }
  EXPECT_GT(red, 320 * 200 / 20);
  EXPECT_GT(teal, 320 * 200 / 40);
}

}  // namespace
}  // namespace tidemark
