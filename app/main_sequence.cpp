/*
 * Runs the show from entry to DOS terminate. Run sets the program's segments, checks the
 * processor, lets StartUp fill the arena and hook the timer, plays the parts through RunParts and
 * leaves through ExitPath. ExitPath never returns, so a start-up step that fails calls it on the
 * spot and needs no error result. The steps depend on their order: the arena comes before
 * everything allocated from it, the base palette before its fades, and the fades before the timer
 * hook that uploads them.
 */
#include "app/main_sequence.h"

#include <algorithm>
#include <cstring>

#include "data/assets.h"
#include "dosapi/calls.h"
#include "scene3d/scene.h"
#include "setup/progress_line.h"
#include "setup/setup_screen.h"
#include "video/backgrounds.h"
#include "video/colour_tables.h"
#include "video/palette.h"
#include "video/sine_table.h"

namespace tidemark::app {
namespace {

constexpr std::uint16_t kProgramParagraphs = 20'000;  // 320,000 bytes

// PrintMessage adds the "$" that ends a DOS string, so none of these texts may contain one.
constexpr char k286Message[] = "A 386 CPU or greater is needed !\x07\x0A\x0D";
constexpr char kV86Message[] =
    "Your CPU is running in V86 MODE ! Please remove QEMM386, 386MAX, EMM386, etc.\x0A\x0D"
    "In Your config.sys should be only\x0A\x0D"
    "DEVICE=HIMEM.SYS\x0A\x0D\x07";
constexpr char kNoXmsMessage[] = "Brak XMS\x07\x0A\x0D";

}  // namespace

// Members are built in the order the class declares them, not the order listed here. parts_ is
// declared after everything it is given a reference to, and the timeline after the video output,
// pulses and log it uses; keep that when moving members.
Program::Program(platform::MachineInterface& machine)
    : m_(machine),
      video_(machine),
      arena_(machine),
      timeline_(machine, video_, pulses_, log),
      players_(machine),
      scene_(machine, video_),
      memory_(machine, arena_),
      parts_({.machine = machine,
              .memory = memory_,
              .arena = arena_,
              .video = video_,
              .timeline = timeline_,
              .scene = scene_,
              .pictures = pictures_,
              .shapes = shapes_,
              .pulses = pulses_,
              .log = log}) {}

void Program::Run() {
  // Must come first: every segment of the program image counts from the prefix. With a prefix of
  // 0x1000 the frame buffer segment is 0x1210. The processor check also needs it, since its
  // messages are printed through the data segment.
  memory_.image().psp = dosapi::GetPsp(m_);
  video_.PlaceFrameBuffer(memory_.image().frameBufferSegment());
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
  RunParts();
  ExitPath(Failure::kNone);
}

// Escape in any part leaves through the exit path; part 3 ends only so.
void Program::RunParts() {
  if (parts_.RunPart1() == PartEnd::kEscape) return;
  if (parts_.RunPart2() == PartEnd::kEscape) return;
  parts_.RunPart3();
}

void Program::Progress(int value, const char* step) {
  setup::PrintProgress(m_, value, memory_.image().textSegment());
  log.Event("progress %02d: %s", value, step);
}

void Program::CheckProcessor() {
  // Flag bits 12-15 stick at zero below a 386.
  const std::uint16_t flags = m_.cpu().WriteReadFlags(0xF000);
  if ((flags & 0xF000) == 0) ExitPath(Failure::k286);
  // Bit 0 of the machine status word is protection enable. A real-mode program that finds it set
  // is running under a V86 monitor.
  if (m_.cpu().MachineStatusWord() & 1) ExitPath(Failure::kV86);
}

void Program::EnterFlatMode() {
  // The original loads a descriptor with 4 GB limits into the data segment registers in
  // and out of protected mode. This machine's memory is flat already, so there is nothing
  // to switch; the step keeps its place in the start-up.
}

void Program::StartUp() {
  Progress(1, "sound setup screen");
  // Fills config_, from which PlayerInitAndLoad later picks the player. It waits for a key, so it
  // runs before MaskKeyboard.
  setup::RunSetupScreen(m_, config_, memory_.image().textSegment());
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
  // Shapes are written through host pointers, so this allocator turns the arena's linear address
  // into one, unlike ArenaAllocator, which hands out the address itself.
  shapes_ = part3::BuildShapes(part3::ShapeTable(), [this](std::size_t bytes) {
    const auto size = static_cast<std::uint32_t>(bytes);
    return memory_.Bytes(arena_.Allocate(size), size);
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
    // With twelve pages the line runs from 80 to 91, staying below the 95 of the next step.
    Progress(80 + static_cast<int>(page), "prepare picture");
    PreparePicture(page);
  }
  Progress(95, "timer calibration and hook");
  // From here FrameHook runs as the timer interrupt and may upload a fade palette at any moment,
  // so the fade palettes must already be built and placed.
  timeline_.CalibrateAndHook();
  Progress(96, "player start");
  PlayerStart();
  Progress(97, "background: streak image");
  video_.SelectBackground(arena_.layout().streakImage);
  Progress(99, "mode 13h");
  // The pictures were prepared in the frame buffer, so the background is copied only after that
  // loop, and before the mode switch.
  video_.CopyBackground();
  video_.EnterGraphics();
  // Setting the mode loads the BIOS palette, and FrameHook uploads nothing while the fade level is
  // normal. Without this call the wrong colours could stay on screen.
  video_.UploadFadePalette(timeline_.FadeLevel);
}

void Program::TakeArena() {
  if (!arena_.Take()) ExitPath(Failure::kNoXms);
  video_.SelectBackground(arena_.layout().borderImage);
  log.Event("arena: base %08X end %08X top %08X", arena_.ArenaBase(), arena_.ArenaEnd(),
            arena_.ArenaTop());
  const ArenaLayout& l = arena_.layout();
  // All of these addresses come from the arena layout except the shade table, which lies in the
  // program's own memory: with a prefix of 0x1000 its segment is 0x2210 and its linear address
  // 0x22100.
  scene_.SetMemory({.textureWindow = l.textureWindow,
                    .sineTable = l.sineTable,
                    .divisionTable = l.divisionTable,
                    .clipVertexPool = l.clipVertexPool,
                    .depthBuckets = l.depthBuckets,
                    .shadeTable = memory_.image().shadeSegment() * 16u});
}

// The returned function holds this Program by pointer and must not outlive it. Each call moves
// ArenaTop, so the order of the start-up steps also fixes where their blocks lie.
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
  // Kept in a member because ExitPath receives only the kind of failure and prints the text
  // itself.
  objectProblem_ = problem + "\x07\x0A\x0D";
  ExitPath(Failure::kObjectFile);
}

// Port 0x21 is the interrupt controller's mask, and bit 1 is the keyboard. The other bits are
// kept: 0xB8 becomes 0xBA. With the interrupt off, no handler takes the scan codes that the part
// loops read from port 0x60.
void Program::MaskKeyboard() {
  m_.Out(0x21, static_cast<std::uint8_t>(m_.In(0x21) | 0x02));
  keyboardMasked_ = true;
}

void Program::UnmaskKeyboard() {
  m_.Out(0x21, static_cast<std::uint8_t>(m_.In(0x21) & ~0x02));
  keyboardMasked_ = false;
}

// The highest segment in ProgramImage starts 0x1210 paragraphs, or 73,984 bytes, above the prefix.
// The size kept here must cover it and the shade block that follows.
void Program::ShrinkDosBlock() {
  dosapi::Resize(m_, memory_.image().psp, kProgramParagraphs);
}

void Program::CallPlayer(int slot, const char* entry, const music::PlayerCall& call) {
  // Results are not acted on: a player that fails simply stays silent.
  const music::PlayerResult result = player_->Enter(slot, call);
  log.Event("player %s: %s", entry, result.ok ? "success" : "failure");
}

void Program::PlayerInitAndLoad() {
  // Stays null for a silent card; the start and stop steps test for that. Slot numbers come from
  // the chosen player's MainSlots, so init, load, start, stop and free must all go to this same
  // player.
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
  // Cleared so that nothing can call a player that has been freed.
  player_ = nullptr;
}

void Program::BuildSineTable() {
  video::BuildSineTable(memory_.SineTable());
}

void Program::BuildColourTables() {
  video::BuildColourTables(m_, video::ColourTableBuffers{
                                   .paletteCopy = memory_.BasePalette(),
                                   .blendTable = memory_.BlendTable(),
                                   .shadeBlock = memory_.ShadeBlock(),
                                   .frameBuffer = video_.frameBufferAddress(),
                               });
}

void Program::BuildFadePalettes() {
  // The address is recorded before the view is made, because FadePalettes() reads it and would
  // otherwise start at address zero.
  memory_.PlaceFadePalettes(arena_.Allocate(video::kFadePaletteBytes));
  video::BuildFadePalettes(memory_.BasePalette(), memory_.FadePalettes());
  video_.SetFadePalettes(memory_.fadePalettes());
}

void Program::BuildWorkImages() {
  const std::uint32_t work0 = arena_.Allocate(video::kWorkImageBytes);
  // WorkImage 1 takes no space: it is the 64 KB just above ArenaTop at this moment.
  memory_.PlaceWorkImages(work0, arena_.ArenaTop());
  video::BuildBackgrounds(
      m_, {.workImage0 = memory_.workImage0(),
           .workImage1 = memory_.workImage1(),
           .borderImage = arena_.layout().borderImage,
           .streakImage = arena_.layout().streakImage,
           .frameBuffer = video_.frameBufferAddress(),
           .nameArea = {video::kShadeBlockNameArea, memory_.image().shadeSegment()}});
}

void Program::PreparePicture(std::size_t page) {
  const auto record = video::LocateRecord(data::kPicturePack, page);
  const video::Image work0 = memory_.WorkImage0();
  // The frame buffer and WorkImage 0 are shared by every page, so Keep has to store this page's
  // result before the next call reuses them.
  video::PreparePage(record, video_.FrameBuffer(), work0);
  const std::uint32_t bytes = video::PictureStore::EntryBytes(record);
  const std::uint32_t entry = arena_.Allocate(bytes);
  pictures_.Keep(page, entry, memory_.Bytes(entry, bytes), work0, record);
}

// Copies the text into the data segment, since DOS can only print from the program's emulated
// memory, and adds one byte for the "$". The text segment begins 0x40 paragraphs higher, so a text
// longer than 1,023 bytes runs on into it.
void Program::PrintMessage(const std::uint8_t* text, std::size_t size) {
  const std::uint32_t at = memory_.image().dataSegment() * 16u;
  std::uint8_t* dst = memory_.Bytes(at, static_cast<std::uint32_t>(size + 1));
  std::memcpy(dst, text, size);
  dst[size] = '$';
  dosapi::PrintString(m_, at);
}

void Program::ExitPath(Failure failure) {
  const auto print = [this](const char* s) {
    PrintMessage(reinterpret_cast<const std::uint8_t*>(s), std::strlen(s));
  };
  // Every failure arises before EnterGraphics, so its message is printed while the screen is still
  // in text mode.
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
  // Set before the callbacks, so that onExit sees part() as kExit.
  parts_.SetPart(ShowPart::kExit);
  log.Event("exit path%s", failure == Failure::kNone ? "" : " after a start-up failure");
  // Each step undoes only what was done.
  if (keyboardMasked_) {
    UnmaskKeyboard();
    log.Event("exit: keyboard interrupt unmasked");
  }
  PlayerStopAndFree();
  if (video_.LeaveGraphics()) log.Event("exit: text mode");
  // The hook must go before the arena does: until the vector is restored, FrameHook can still
  // upload palettes stored in that block.
  if (timeline_.Restore()) log.Event("exit: timer restored");
  if (arena_.Release()) log.Event("exit: arena released");
  // Printed after a failure too, below its message, and only once text mode is back.
  PrintMessage(data::kEndScreen.data(), data::kEndScreen.size());
  log.Event("exit: end screen");
  if (onExit) onExit();
  // The original sets no exit code of its own; 1 tells scripts a start-up failure ended it.
  dosapi::Terminate(m_, failure == Failure::kNone ? 0 : 1);
}

}  // namespace tidemark::app
