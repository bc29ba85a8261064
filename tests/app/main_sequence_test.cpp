#include "app/main_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/assets.h"
#include "host/headless/headless_host.h"
#include "platform/pc.h"
#include "tests/support/tiny_font.h"
#include "video/picture_pack.h"
#include "video/sine_table.h"

namespace tidemark::app {
namespace {

using platform::FarPtr;
using platform::Regs;

// The whole program on a headless PC in a scratch directory.
class MainSequenceTest : public ::testing::Test {
 protected:
  explicit MainSequenceTest(platform::PcConfig config = Config())
      : pc{host_, testing::TinyFont({}), std::move(config)} {
    host_.Attach(pc.machine, pc.vga, pc.keyboard);
  }

  // Runs the program until DOS terminates it.
  void RunToExit() {
    try {
      program.Run();
    } catch (const platform::ProgramTerminated&) {
    }
  }

  static platform::PcConfig Config() {
    const auto dir = std::filesystem::path(TIDEMARK_BINARY_DIR) / "main-sequence-test";
    std::filesystem::create_directories(dir);
    platform::PcConfig c;
    c.dos.directory = dir;
    return c;
  }

  std::ostringstream console_;
  platform::host::HeadlessHost host_{console_};
  platform::Pc pc;
  Program program{pc.machine};
};

TEST_F(MainSequenceTest, ProgressValuesAreWrittenToTheTextScreenInStartUpOrder) {
  // Watch every video BIOS call: after each, read the progress digits off row 7.
  std::vector<int> values;
  const FarPtr bios = pc.machine.GetVector(0x10);
  const auto text = [&](int column) {
    return pc.machine.memory().Read8(platform::Vga::kTextBase + (7 * 80 + column) * 2);
  };
  pc.machine.SetVector(0x10, pc.machine.routines().Add("watch", [&](Regs& r) {
    const bool progress = r.ah() == 0x13 && r.dh() == 7 && r.dl() == 25;
    pc.machine.routines().Call(bios, r);
    if (progress) values.push_back((text(37) - '0') * 10 + (text(38) - '0'));
  }));
  program.video().SetPresentObserver([&] { host_.PressEscape(); });
  RunToExit();
  std::vector<int> expected = {1, 2, 4, 5, 7, 10, 11, 15, 16, 17, 18, 50, 51, 65, 80};
  for (int page = 0; page < 12; ++page) expected.push_back(80 + page);
  expected.insert(expected.end(), {95, 96, 97, 99});
  EXPECT_EQ(values, expected);
  EXPECT_EQ(pc.dos.exit_code(), 0);
}

TEST_F(MainSequenceTest, StepSeventeenBuildsTheFourDrawnShapesInTheArena) {
  std::vector<std::size_t> vertices, faces;
  bool inArena = true;
  program.onTablesBuilt = [&] {
    const LinearArena& a = program.arena();
    const std::uint8_t* base = pc.machine.memory().Pointer(a.ArenaBase(), 1);
    const std::uint8_t* top = base + (a.ArenaTop() - a.ArenaBase());
    for (const part3::FlatShape& s : program.shapes()) {
      vertices.push_back(s.vertices.size());
      faces.push_back(s.faces.size());
      const auto* v = reinterpret_cast<const std::uint8_t*>(s.vertices.data());
      const auto* f = reinterpret_cast<const std::uint8_t*>(s.faces.data());
      if (!s.vertices.empty()) inArena &= v >= base && f + s.faces.size_bytes() <= top;
    }
  };
  program.video().SetPresentObserver([&] { host_.PressEscape(); });
  RunToExit();
  EXPECT_EQ(vertices, (std::vector<std::size_t>{7, 12, 0, 9, 9, 0, 0, 0, 0, 0}));
  EXPECT_EQ(faces, (std::vector<std::size_t>{5, 10, 0, 7, 7, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(inArena);
}

TEST_F(MainSequenceTest, EscapeInPartOneEndsTheShowBeforeAnyPageIsDecoded) {
  int frames = 0;
  program.video().SetPresentObserver([&] {
    if (++frames == 10) host_.PressEscape();
  });
  RunToExit();
  EXPECT_EQ(program.part(), ShowPart::kExit);
  EXPECT_EQ(program.part2().page, 0);
  EXPECT_EQ(frames, 10);  // seen at the poll right after the frame it was pressed in
  EXPECT_EQ(pc.vga.mode(), 0x03);
}

// Escape pressed in the frame that turns the last page is not seen by part 2, which tests
// the sync flag first; part 3 then draws and presents its first frame before it polls.
TEST_F(MainSequenceTest, PartThreePresentsAFrameBeforeItPollsForEscape) {
  int part3Frames = 0;
  bool pressed = false;
  program.video().SetPresentObserver([&] {
    // The row ending part 2 is taken by the tick that follows this present.
    const bool lastTurn = program.part() == ShowPart::kPart2 && program.part2().page == 11 &&
                          program.timeline().TimelineTick == 3104;
    if (program.part() == ShowPart::kPart3) ++part3Frames;
    if (!pressed && (lastTurn || part3Frames == 5)) {
      host_.PressEscape();
      pressed = true;
    }
  });
  RunToExit();
  EXPECT_EQ(program.part2().page, 12);
  EXPECT_EQ(part3Frames, 1);
}

// The frame of part 1 is still one colour (its background generator is not built), so the
// fade is followed where it happens: in the colour table, white (index 15) at each tick.
TEST_F(MainSequenceTest, PartOneFadesInFromBlackToTheFullPaletteAndPageTurnsFlash) {
  std::map<std::int32_t, std::array<std::uint8_t, 3>> white;
  std::array<std::uint8_t, 3> black_in_flash{};
  program.video().SetPresentObserver([&] {
    const std::int32_t tick = program.timeline().TimelineTick;
    if (program.part() >= ShowPart::kPart1 && !white.count(tick)) white[tick] = pc.vga.DacEntry(15);
    if (tick == 1260) black_in_flash = pc.vga.DacEntry(0);
    if (tick >= 1262) host_.PressEscape();
  });
  RunToExit();
  using Rgb = std::array<std::uint8_t, 3>;
  for (std::int32_t tick : {0, 10, 60, 121, 200}) ASSERT_TRUE(white.count(tick)) << tick;
  // Fade palette 0 went up while the text screen was shown; the mode set then loaded the
  // BIOS colours, and the first upload after it is skipped as the same index. So part 1
  // opens in the BIOS colours until the level reaches 8, as the original does.
  EXPECT_EQ(white[0], (Rgb{63, 63, 63}));
  // The frame at tick t shows the level of tick t - 1.
  EXPECT_EQ(white[10], (Rgb{3, 3, 3}));      // fade palette 1: 63 * 1 / 16
  EXPECT_EQ(white[60], (Rgb{27, 27, 27}));   // palette 7
  EXPECT_EQ(white[121], (Rgb{59, 59, 59}));  // palette 15
  // A fade from below stops at level 128 having last shown palette 15: one sixteenth dark.
  EXPECT_EQ(white[200], (Rgb{59, 59, 59}));
  // Black (index 0) is lifted near white by the page-turn flash at tick 1258.
  EXPECT_EQ(black_in_flash, (Rgb{55, 55, 55}));  // level 246: palette 30
}

}  // namespace
}  // namespace tidemark::app

namespace tidemark::app {
namespace {

// TimelineFlags hold the latest row only: a part-1 frame that takes longer than the ten
// ticks between row 5 (sync) and row 6 never sees the sync, and part 1 ends on the next
// sync row instead (tick 1258), shifting the pages by one.
TEST_F(MainSequenceTest, SlowFrameAtTheEndOfPartOneMissesItsSync) {
  std::int32_t part2_from = -1;
  bool slowed = false;
  program.video().SetPresentObserver([&] {
    const std::int32_t tick = program.timeline().TimelineTick;
    if (program.part() == ShowPart::kPart1 && tick == 1098 && !slowed) {
      slowed = true;
      // Busy for about fifteen frames, past row 6 at tick 1111: each status poll moves the
      // virtual clock on.
      for (int i = 0; i < 16'000; ++i) pc.machine.In(0x3DA);
    }
    if (program.part() == ShowPart::kPart2 && part2_from < 0) part2_from = tick;
    if (tick >= 1300) host_.PressEscape();
  });
  RunToExit();
  ASSERT_TRUE(slowed);
  EXPECT_EQ(part2_from, 1259);
}

// A key pressed and released within one frame, as a desktop automation tool types it:
// the keyboard controller holds the release until the press has been read, so the part's
// poll of port 0x60 still sees Escape and the show ends there.
class QuickEscapeTest : public ::testing::WithParamInterface<ShowPart>, public MainSequenceTest {};

TEST_P(QuickEscapeTest, EndsTheShowInThePartItIsTypedIn) {
  host_.SetKeyGap(0);
  int frames_in_part = 0;
  int frames_after = 0;
  ShowPart last_part = ShowPart::kStartUp;
  program.video().SetPresentObserver([&] {
    last_part = program.part();
    // Missed: end the show with a held key, so the test fails rather than runs for ever.
    if (frames_in_part > 20 && ++frames_after == 50) {
      host_.SetKeyGap(platform::host::KeyQueue::kTypistGap);
      host_.PressEscape();
    }
    if (program.part() == GetParam() && ++frames_in_part == 20) host_.PressEscape();
  });
  RunToExit();
  EXPECT_EQ(last_part, GetParam());
  EXPECT_EQ(frames_in_part, 20);
  EXPECT_EQ(frames_after, 0);
  EXPECT_EQ(pc.dos.exit_code(), 0);
}

INSTANTIATE_TEST_SUITE_P(Parts, QuickEscapeTest,
                         ::testing::Values(ShowPart::kPart1, ShowPart::kPart2, ShowPart::kPart3));

// The setup screen reads its keys through INT 16h: each stroke typed at one instant still
// reaches it whole.
TEST_F(MainSequenceTest, SetupScreenSeesEveryStrokeTypedAtOneInstant) {
  host_.SetKeyGap(0);
  host_.SetKeys({{0x50, true, false}, {0x4D, true, false}, {0x02, false, true}});
  std::vector<std::uint16_t> read;
  const FarPtr bios = pc.machine.GetVector(0x16);
  pc.machine.SetVector(0x16, pc.machine.routines().Add("watch", [&](Regs& r) {
    const bool wait = r.ah() == 0x00;
    pc.machine.routines().Call(bios, r);
    if (wait && program.part() == ShowPart::kStartUp) read.push_back(r.ax());
  }));
  program.video().SetPresentObserver([&] {
    host_.SetKeyGap(platform::host::KeyQueue::kTypistGap);
    host_.PressEscape();
  });
  RunToExit();
  // Down, Right, shift+1, then the Enter the headless host types once the script runs out.
  EXPECT_EQ(read, (std::vector<std::uint16_t>{0x5000, 0x4D00, 0x0221, 0x1C0D}));
}

// Part 2 shows page i from its first frame after sync i: FrameBuffer holds the page's
// colours and WorkImage 0 its height map as prepared at start-up. Escape during a page
// leaves at once, and the pages after it are never decoded.
TEST_F(MainSequenceTest, EachPageTurnBringsBackTheNextPreparedPageUntilEscape) {
  struct Sink : EventSink {
    void Write(std::string_view line) override {
      if (line.find(": decoded") != std::string_view::npos) decodes.emplace_back(line);
    }
    std::vector<std::string> decodes;
  } sink;
  program.log.SetSink(&sink);
  std::vector<std::vector<std::uint8_t>> heightMaps;
  program.onTablesBuilt = [&] {
    for (std::size_t page = 0; page < video::kPageCount; ++page) {
      const auto at =
          pc.machine.memory().Bytes(program.pictures().entry(page).address, video::kHeightMapBytes);
      heightMaps.emplace_back(at.begin(), at.end());
    }
  };
  int checked = -1;
  program.video().SetPresentObserver([&] {
    if (program.part() != ShowPart::kPart2 || program.part2().page == checked) return;
    checked = program.part2().page;
    std::vector<std::uint8_t> decoded(65'536);
    ASSERT_TRUE(
        video::DecodePicture(video::LocateRecord(data::kPicturePack, checked), decoded).complete);
    const auto frame = program.video().FrameBuffer();
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.begin() + 64'000, frame.begin()))
        << "page " << checked;
    const auto work0 = pc.machine.memory().Bytes(program.workImage0(), video::kHeightMapBytes);
    EXPECT_TRUE(std::equal(work0.begin(), work0.end(), heightMaps[checked].begin()))
        << "page " << checked;
    if (checked == 3) host_.PressEscape();
  });
  RunToExit();
  EXPECT_EQ(checked, 3);
  ASSERT_EQ(sink.decodes.size(), 4u);
  EXPECT_EQ(sink.decodes[3].rfind("page 3 at timeline tick 1573", 0), 0u) << sink.decodes[3];
}

TEST(PageLight, WandersOverItsDocumentedRange) {
  std::array<std::int16_t, video::kSineEntries> sine{};
  video::BuildSineTable(sine);
  int min_x = 1000, max_x = -1000, min_y = 1000, max_y = -1000;
  for (std::uint32_t t = 0; t < 8192; ++t) {
    const LightPosition p = PageLight(sine.data(), t);
    min_x = std::min<int>(min_x, p.x);
    max_x = std::max<int>(max_x, p.x);
    min_y = std::min<int>(min_y, p.y);
    max_y = std::max<int>(max_y, p.y);
  }
  EXPECT_EQ(min_x, -8);  // (-15,741 * 60) >> 14 rounds down to -58
  EXPECT_EQ(max_x, 107);
  EXPECT_EQ(min_y, 41);
  EXPECT_EQ(max_y, 98);
  EXPECT_EQ(PageLight(sine.data(), 0).x, 50);
  EXPECT_EQ(PageLight(sine.data(), 0).y, 98);  // the cosine's peak
}

// The arena the program asks for holds the program's own buffers and, in place of the
// built-in object, a file's object of kFileObjectArenaBytes.
TEST_F(MainSequenceTest, TheArenaRequirementLeavesRoomForTheLargestObjectFile) {
  program.video().SetPresentObserver([&] { host_.PressEscape(); });
  RunToExit();
  ASSERT_EQ(program.part(), ShowPart::kExit);
  const scene3d::Object3D& builtIn = program.scene().objects()[0];
  const std::uint32_t used = program.arena().ArenaTop() - program.arena().ArenaBase();
  EXPECT_LE(used - scene3d::ObjectArenaBytes(builtIn.vertices.size(), builtIn.faces.size()) +
                scene3d::kFileObjectArenaBytes,
            kArenaRequirement);
}

// The least extended memory the program starts with, and an object file inside every
// limit of the format but too large for the room that memory leaves.
class SmallArenaTest : public MainSequenceTest {
 protected:
  SmallArenaTest() : MainSequenceTest(SmallConfig()) {}

  static platform::PcConfig SmallConfig() {
    platform::PcConfig c = Config();
    c.xmsKb = (kArenaRequirement + 1023) / 1024;
    c.dos.command_tail = " WIDE";
    // One section of sixteen rings, outlines of 255 and 254 points in turn: 4,072
    // vertices and, with no strip lists and no caps, no faces.
    std::vector<std::uint8_t> d = {1, 16};
    for (std::uint8_t k = 0; k < 16; ++k) {
      const std::uint8_t ring[10] = {0, 0, 0, 0, k, 0, 0, 0, static_cast<std::uint8_t>(1 + k % 2),
                                     1};
      d.insert(d.end(), ring, ring + 10);
    }
    d.insert(d.end(), {2, 0, 2});  // neither caps nor joining back; no strip lists; 2 outlines
    for (const std::uint8_t points : {255, 254}) {
      d.insert(d.end(), {static_cast<std::uint8_t>(256 - points), points});
      for (int i = 0; i < points; ++i) d.insert(d.end(), {static_cast<std::uint8_t>(i % 100), 0});
    }
    d.push_back(100);  // the section's colour
    std::ofstream(c.dos.directory / "WIDE", std::ios::binary)
        .write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
    return c;
  }
};

TEST_F(SmallArenaTest, AnObjectFileTooLargeForTheArenaIsRefused) {
  program.video().SetPresentObserver([&] { host_.PressEscape(); });
  RunToExit();
  EXPECT_NE(console_.str().find("3D object file WIDE needs"), std::string::npos) << console_.str();
  EXPECT_EQ(pc.dos.exit_code(), 1);
  EXPECT_EQ(program.timeline().TimelineTick, 0);  // the show never started
}

}  // namespace
}  // namespace tidemark::app
