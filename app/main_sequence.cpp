#include "app/main_sequence.h"

#include <algorithm>
#include <cstring>

#include "data/assets.h"
#include "dosapi/calls.h"
#include "part3/part3_show.h"
#include "scene3d/scene.h"
#include "setup/progress_line.h"
#include "setup/setup_screen.h"
#include "video/backgrounds.h"
#include "video/colour_tables.h"
#include "video/palette.h"
#include "video/sine_table.h"

namespace tidemark::app {
namespace {

constexpr std::uint8_t kEscapeScanCode = 1;
constexpr std::uint16_t kProgramParagraphs = 20'000;  // 320,000 bytes

constexpr char k286Message[] = "A 386 CPU or greater is needed !\x07\x0A\x0D";
constexpr char kV86Message[] =
    "Your CPU is running in V86 MODE ! Please remove QEMM386, 386MAX, EMM386, etc.\x0A\x0D"
    "In Your config.sys should be only\x0A\x0D"
    "DEVICE=HIMEM.SYS\x0A\x0D\x07";
constexpr char kNoXmsMessage[] = "Brak XMS\x07\x0A\x0D";

// The path period: from the first timeline row to the first that ends part 1.
std::int32_t PathPeriod() {
  for (const TimelineEvent& e : kTimelineEvents) {
    if (e.flags & kSyncFlag) return e.tick - kTimelineEvents[0].tick;
  }
  return 1;
}

}  // namespace

LightPosition PageLight(const std::int16_t* sine, std::uint32_t t) {
  // Products of sine entries are shifted arithmetically, as everywhere.
  return {static_cast<std::int16_t>(50 + ((sine[((5 * t) >> 2) & 511] * 60) >> 14)),
          static_cast<std::int16_t>(70 + ((sine[((t >> 1) & 511) + 128] * 30) >> 14))};
}

Program::Program(platform::MachineInterface& machine)
    : m_(machine),
      video_(machine),
      arena_(machine),
      timeline_(machine, video_, pulses_, log),
      players_(machine),
      scene_(machine, video_) {}

void Program::Run() {
  image_.psp = dosapi::GetPsp(m_);
  video_.PlaceFrameBuffer(image_.frameBufferSegment());
  CheckProcessor();
  EnterFlatMode();
  try {
    StartUp();
  } catch (const platform::ShutdownRequested&) {
    // The window closed while the setup screen waited for a key.
    log.Event("window closed at the setup screen");
    ExitPath(Failure::kNone);
  }
  if (onTablesBuilt) onTablesBuilt();
  RunPart1();
  RunPart2();
  RunPart3();
  ExitPath(Failure::kNone);
}

void Program::Progress(int value, const char* step) {
  setup::PrintProgress(m_, value, image_.textSegment());
  log.Event("progress %02d: %s", value, step);
}

void Program::CheckProcessor() {
  // Flag bits 12-15 stick at zero below a 386.
  const std::uint16_t flags = m_.cpu().WriteReadFlags(0xF000);
  if ((flags & 0xF000) == 0) ExitPath(Failure::k286);
  if (m_.cpu().MachineStatusWord() & 1) ExitPath(Failure::kV86);
}

void Program::EnterFlatMode() {
  // The original loads a descriptor with 4 GB limits into the data segment registers in
  // and out of protected mode. This machine's memory is flat already, so there is nothing
  // to switch; the step keeps its place in the start-up.
}

void Program::StartUp() {
  Progress(1, "sound setup screen");
  setup::RunSetupScreen(m_, config_, image_.textSegment());
  log.Event("setup confirmed: card %u port %03X dma %u irq %u rate %u", config_.card,
            config_.basePort, config_.dmaChannel, config_.irqLine, config_.outputRate);
  if (onSetupConfirmed) onSetupConfirmed();

  Progress(2, "arena");
  TakeArena();
  Progress(4, "mask keyboard interrupt");
  MaskKeyboard();
  Progress(5, "sine table");
  BuildSineTable();
  Progress(7, "3D objects");
  LoadObjects();
  Progress(10, "shrink DOS block");
  ShrinkDosBlock();
  Progress(11, "player init and load");
  PlayerInitAndLoad();
  Progress(15, "depth list");
  scene_.ReserveDepthList(ArenaAllocator());
  Progress(16, "division table");
  scene_.BuildDivisionTable();
  Progress(17, "part-3 shapes");
  shapes_ = part3::BuildShapes(part3::ShapeTable(), [this](std::size_t bytes) {
    const auto size = static_cast<std::uint32_t>(bytes);
    return m_.memory().Pointer(arena_.Allocate(size), size);
  });
  Progress(18, "palettes, shade and blend tables");
  BuildColourTables();
  Progress(50, "fade palettes");
  BuildFadePalettes();
  Progress(51, "work images and backgrounds");
  BuildWorkImages();
  Progress(65, "light map");
  scene_.BuildLightMap();
  Progress(80, "environment table");
  scene_.BuildEnvTable();
  for (std::size_t page = 0; page < video::kPageCount; ++page) {
    Progress(80 + static_cast<int>(page), "prepare picture");
    PreparePicture(page);
  }
  Progress(95, "timer calibration and hook");
  timeline_.CalibrateAndHook();
  Progress(96, "player start");
  PlayerStart();
  Progress(97, "background: streak image");
  video_.SelectBackground(arena_.layout().streakImage);
  Progress(99, "mode 13h");
  video_.CopyBackground();
  video_.EnterGraphics();
  video_.UploadFadePalette(timeline_.FadeLevel);
}

void Program::TakeArena() {
  if (!arena_.Take()) ExitPath(Failure::kNoXms);
  video_.SelectBackground(arena_.layout().borderImage);
  log.Event("arena: base %08X end %08X top %08X", arena_.ArenaBase(), arena_.ArenaEnd(),
            arena_.ArenaTop());
  const ArenaLayout& l = arena_.layout();
  scene_.SetMemory({.textureWindow = l.textureWindow,
                    .sineTable = l.sineTable,
                    .divisionTable = l.divisionTable,
                    .clipVertexPool = l.clipVertexPool,
                    .depthBuckets = l.depthBuckets,
                    .shadeTable = image_.shadeSegment() * 16u});
}

scene3d::ArenaAllocator Program::ArenaAllocator() {
  return [this](std::uint32_t size) { return arena_.Allocate(size); };
}

void Program::LoadObjects() {
  std::string problem;
  if (scene_.LoadObjects(data::kObjectTable, ArenaAllocator(), problem)) {
    log.Event("3D objects: %zu, object 0 with %zu vertices and %zu faces", scene_.objects().size(),
              scene_.objects()[0].vertices.size(), scene_.objects()[0].faces.size());
    return;
  }
  // The original leaves silently when the file cannot be opened and reads any file
  // unchecked; here both are refused with the reason.
  std::replace(problem.begin(), problem.end(), '$', '?');  // "$" would end the DOS message
  objectProblem_ = problem + "\x07\x0A\x0D";
  ExitPath(Failure::kObjectFile);
}

void Program::MaskKeyboard() {
  m_.Out(0x21, static_cast<std::uint8_t>(m_.In(0x21) | 0x02));
  keyboardMasked_ = true;
}

void Program::UnmaskKeyboard() {
  m_.Out(0x21, static_cast<std::uint8_t>(m_.In(0x21) & ~0x02));
  keyboardMasked_ = false;
}

void Program::ShrinkDosBlock() {
  dosapi::Resize(m_, image_.psp, kProgramParagraphs);
}

void Program::CallPlayer(int slot, const char* entry, const music::PlayerCall& call) {
  // Results are not acted on: a player that fails simply stays silent.
  const music::PlayerResult result = player_->Enter(slot, call);
  log.Event("player %s: %s", entry, result.ok ? "success" : "failure");
}

void Program::PlayerInitAndLoad() {
  player_ = players_.ForCard(config_.card);
  if (!player_) return;
  music::PlayerCall init;
  init.signature = music::interfaceSignature;
  init.config = &config_;
  CallPlayer(player_->MainSlots().init, "init", init);
  music::PlayerCall load;
  load.image = data::kSoundtrack;
  CallPlayer(player_->MainSlots().load, "load", load);
}

void Program::PlayerStart() {
  if (player_) CallPlayer(player_->MainSlots().start, "start", {});
}

void Program::PlayerStopAndFree() {
  if (!player_) return;
  CallPlayer(player_->MainSlots().stop, "stop", {});
  CallPlayer(player_->MainSlots().free, "free", {});
  player_ = nullptr;
}

void Program::BuildSineTable() {
  video::BuildSineTable(std::span<std::int16_t, video::kSineEntries>(
      reinterpret_cast<std::int16_t*>(
          m_.memory().Pointer(arena_.layout().sineTable, video::kSineEntries * 2)),
      video::kSineEntries));
}

void Program::BuildColourTables() {
  const ArenaLayout& l = arena_.layout();
  video::BuildColourTables(
      m_,
      video::ColourTableBuffers{
          .paletteCopy = std::span<std::uint8_t, video::kPaletteBytes>(
              m_.memory().Pointer(l.basePalette, video::kPaletteBytes), video::kPaletteBytes),
          .blendTable = std::span<std::uint8_t, video::kBlendTableBytes>(
              m_.memory().Pointer(l.blendTable, video::kBlendTableBytes), video::kBlendTableBytes),
          .shadeBlock = platform::FarPtr{0, image_.shadeSegment()},
          .frameBuffer = video_.frameBufferAddress(),
      });
}

void Program::BuildFadePalettes() {
  fadePalettes_ = arena_.Allocate(video::kFadePaletteBytes);
  video::BuildFadePalettes(
      std::span<const std::uint8_t, video::kPaletteBytes>(
          m_.memory().Pointer(arena_.layout().basePalette, video::kPaletteBytes),
          video::kPaletteBytes),
      std::span<std::uint8_t, video::kFadePaletteBytes>(
          m_.memory().Pointer(fadePalettes_, video::kFadePaletteBytes), video::kFadePaletteBytes));
  video_.SetFadePalettes(fadePalettes_);
}

void Program::BuildWorkImages() {
  workImage0_ = arena_.Allocate(65'536);
  // WorkImage 1 takes no space: it is the 64 KB just above ArenaTop at this moment.
  workImage1_ = arena_.ArenaTop();
  video::BuildBackgrounds(m_, {.workImage0 = workImage0_,
                               .workImage1 = workImage1_,
                               .borderImage = arena_.layout().borderImage,
                               .streakImage = arena_.layout().streakImage,
                               .frameBuffer = video_.frameBufferAddress(),
                               .nameArea = {video::kShadeBlockNameArea, image_.shadeSegment()}});
}

video::Image Program::WorkImage(std::uint32_t address) {
  return video::Image(m_.memory().Pointer(address, video::kWorkImageBytes), video::kWorkImageBytes);
}

void Program::PreparePicture(std::size_t page) {
  const auto record = video::LocateRecord(data::kPicturePack, page);
  const video::Image work0 = WorkImage(workImage0_);
  video::PreparePage(record, video_.FrameBuffer(), work0);
  const std::uint32_t bytes = video::PictureStore::EntryBytes(record);
  const std::uint32_t entry = arena_.Allocate(bytes);
  pictures_.Keep(page, entry, m_.memory().Pointer(entry, bytes), work0, record);
}

void Program::DecodePage(std::size_t page) {
  const video::PictureStore::Entry& entry = pictures_.entry(page);
  const std::uint8_t* at =
      m_.memory().Pointer(entry.address, video::kHeightMapBytes + entry.recordSize);
  pictures_.Bring(at, page, video_.FrameBuffer(), WorkImage(workImage0_));
  log.Event("page %zu at timeline tick %d: decoded", page, timeline_.TimelineTick);
}

void Program::LightPage() {
  const std::uint32_t shade = image_.shadeSegment() * 16u;
  video::LightPage({.heights = m_.memory().Pointer(workImage0_, video::kHeightMapBytes),
                    .colours = video_.FrameBuffer().data(),
                    .lightMap = scene_.lightMap(),
                    .shade = std::span<const std::uint8_t, video::kShadeBytes>(
                        m_.memory().Pointer(shade, video::kShadeBytes), video::kShadeBytes),
                    .out = m_.memory().Pointer(workImage1_, video::kScreenBytes),
                    .round = scene_.roundLightMap()},
                   LightX, LightY);
}

bool Program::EscapePressed() {
  return m_.In(0x60) == kEscapeScanCode;
}

void Program::EnterPart(ShowPart part, const char* name) {
  part_ = part;
  log.Event("%s at timeline tick %d", name, timeline_.TimelineTick);
}

void Program::RunPart1() {
  timeline_.ResetForPart1();
  timeline_.FadeLevel = 0;
  scene_.StartPart1(PathPeriod(), ArenaAllocator());
  EnterPart(ShowPart::kPart1, "part 1 starts");
  for (;;) {
    scene_.Part1Frame(timeline_.TickCounter);
    if (timeline_.TimelineFlags & kSyncFlag) break;
    if (EscapePressed()) {
      LogPart1Drawn();
      ExitPath(Failure::kNone);
    }
  }
  LogPart1Drawn();
}

void Program::LogPart1Drawn() {
  log.Event("part 1 drew %u frames and %llu faces", scene_.framesDrawn(),
            static_cast<unsigned long long>(scene_.facesDrawn()));
}

void Program::RunPart2() {
  EnterPart(ShowPart::kPart2, "part 1 ends; part 2 starts");
  const std::uint8_t* work1 = m_.memory().Pointer(workImage1_, video::kScreenBytes);
  const auto* sine = reinterpret_cast<const std::int16_t*>(
      m_.memory().Pointer(arena_.layout().sineTable, 641 * 2));
  for (PageIndex = 0; PageIndex < 12; ++PageIndex) {
    timeline_.TimelineFlags = 0;
    DecodePage(PageIndex);
    for (;;) {
      const std::uint32_t t = timeline_.TickCounter;
      const LightPosition light = PageLight(sine, t);
      LightX = light.x;
      LightY = light.y;
      LightPage();
      video_.Show(work1);
      if (timeline_.TimelineFlags & kSyncFlag) break;
      if (EscapePressed()) ExitPath(Failure::kNone);
    }
  }
  timeline_.TimelineFlags = 0;
}

void Program::RunPart3() {
  EnterPart(ShowPart::kPart3, "part 2 ends; part 3 starts");
  video_.SelectBackground(arena_.layout().borderImage);
  video_.CopyBackground();
  timeline_.TickCounter = 0;
  video_.window.xMin = 31;
  video_.window.yMax = 175;
  part3::Part3Show show(Part3Canvas(), shapes_, pulses_);
  // As in parts 1 and 2, Escape is tested after each frame, so part 3 always shows one.
  do {
    video_.CopyBackgroundWindow();
    const std::uint32_t tick = timeline_.TickCounter;
    if (show.DrawFrame(tick)) {
      log.Event("part 3 page turn at tick %u: page at byte %zu", tick, show.text.PageCursor);
    }
    video_.Present();
  } while (!EscapePressed());
}

part3::ShapeCanvas Program::Part3Canvas() {
  const ArenaLayout& l = arena_.layout();
  return {.frame = video_.FrameBuffer(),
          .window = &video_.window,
          .sine = reinterpret_cast<const std::int16_t*>(
              m_.memory().Pointer(l.sineTable, video::kSineEntries * 2)),
          .blend = m_.memory().Pointer(l.blendTable, part3::kBlendBytes),
          .division = raster::DivisionTable(reinterpret_cast<const std::int32_t*>(
              m_.memory().Pointer(l.divisionTable, raster::kDivisionTableBytes))),
          .clipPool = reinterpret_cast<raster::MeshVertex*>(m_.memory().Pointer(
              l.clipVertexPool, raster::kClipPoolRecords * sizeof(raster::MeshVertex)))};
}

void Program::PrintMessage(const std::uint8_t* text, std::size_t size) {
  const std::uint32_t at = image_.dataSegment() * 16u;
  std::uint8_t* dst = m_.memory().Pointer(at, static_cast<std::uint32_t>(size + 1));
  std::memcpy(dst, text, size);
  dst[size] = '$';
  dosapi::PrintString(m_, at);
}

void Program::ExitPath(Failure failure) {
  const auto print = [this](const char* s) {
    PrintMessage(reinterpret_cast<const std::uint8_t*>(s), std::strlen(s));
  };
  switch (failure) {
    case Failure::k286:
      print(k286Message);
      break;
    case Failure::kV86:
      print(kV86Message);
      break;
    case Failure::kNoXms:
      print(kNoXmsMessage);
      break;
    case Failure::kObjectFile:
      print(objectProblem_.c_str());
      break;
    case Failure::kNone:
      break;
  }
  part_ = ShowPart::kExit;
  log.Event("exit path%s", failure == Failure::kNone ? "" : " after a start-up failure");
  // Each step undoes only what was done.
  if (keyboardMasked_) {
    UnmaskKeyboard();
    log.Event("exit: keyboard interrupt unmasked");
  }
  PlayerStopAndFree();
  if (video_.LeaveGraphics()) log.Event("exit: text mode");
  if (timeline_.Restore()) log.Event("exit: timer restored");
  if (arena_.Release()) log.Event("exit: arena released");
  PrintMessage(data::kEndScreen.data(), data::kEndScreen.size());
  log.Event("exit: end screen");
  if (onExit) onExit();
  // The original sets no exit code of its own; 1 tells scripts a start-up failure ended it.
  dosapi::Terminate(m_, failure == Failure::kNone ? 0 : 1);
}

}  // namespace tidemark::app
