// The spine of the program: processor checks, the start-up steps in their fixed order
// with the progress line before each, the three timed visual parts, and the exit path.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/arena.h"
#include "app/event_log.h"
#include "app/timeline.h"
#include "part3/flat_shapes.h"
#include "platform/machine/machine_interface.h"
#include "music/players.h"
#include "scene3d/scene.h"
#include "music/core/sound_config.h"
#include "video/frame_buffer.h"
#include "video/invitation_pages.h"

namespace tidemark::app {

enum class ShowPart : std::uint8_t { kStartUp, kPart1, kPart2, kPart3, kExit };

// The program's own conventional memory, counted in paragraphs from its prefix: what the
// original's data segment, FrameBuffer and ShadeTable block occupy inside its 320,000 bytes.
struct ProgramImage {
  std::uint16_t psp = 0;
  // Console messages and the end screen, "$"-terminated.
  std::uint16_t dataSegment() const { return static_cast<std::uint16_t>(psp + 0x10); }
  // The text of one TextRecord at a time, for the video BIOS.
  std::uint16_t textSegment() const { return static_cast<std::uint16_t>(psp + 0x50); }
  std::uint16_t frameBufferSegment() const { return static_cast<std::uint16_t>(psp + 0x210); }
  std::uint16_t shadeSegment() const { return static_cast<std::uint16_t>(psp + 0x1210); }
};

// Where the spotlight of part 2 stands at TickCounter t.
struct LightPosition {
  std::int16_t x;
  std::int16_t y;
};
LightPosition PageLight(const std::int16_t* sine, std::uint32_t t);

class Program {
 public:
  explicit Program(platform::MachineInterface& machine);

  // Runs from the entry point to DOS terminate (which does not return).
  [[noreturn]] void Run();

  EventLog log;
  // Called as the setup screen is confirmed and just before the program terminates.
  std::function<void()> onSetupConfirmed;
  std::function<void()> onExit;

  ShowPart part() const { return part_; }
  const TimelineClock& timeline() const { return timeline_; }
  video::VideoOutput& video() { return video_; }
  const SoundConfig& soundConfig() const { return config_; }
  const LinearArena& arena() const { return arena_; }
  const ProgramImage& image() const { return image_; }
  std::uint32_t fadePalettes() const { return fadePalettes_; }
  const video::PictureStore& pictures() const { return pictures_; }
  std::uint32_t workImage0() const { return workImage0_; }
  const part3::FlatShapes& shapes() const { return shapes_; }
  const scene3d::Scene& scene() const { return scene_; }
  const music::MusicPlayers& players() const { return players_; }
  // Called once the start-up steps are done (for --dump-tables).
  std::function<void()> onTablesBuilt;

  // Part-2 state.
  std::uint16_t PageIndex = 0;
  std::int16_t LightX = 0;
  std::int16_t LightY = 0;

 private:
  // The failures the start-up reports before leaving through the exit path.
  enum class Failure { kNone, k286, kV86, kNoXms, kObjectFile };

  void StartUp();
  void Progress(int value, const char* step);
  void CheckProcessor();
  void EnterFlatMode();
  void TakeArena();
  void MaskKeyboard();
  void UnmaskKeyboard();
  void ShrinkDosBlock();
  void PlayerInitAndLoad();
  void PlayerStart();
  void PlayerStopAndFree();
  void CallPlayer(int slot, const char* entry, const music::PlayerCall& call);
  void BuildSineTable();
  void BuildColourTables();
  void BuildFadePalettes();
  void BuildWorkImages();
  video::Image WorkImage(std::uint32_t address);
  void PreparePicture(std::size_t page);
  void DecodePage(std::size_t page);
  void LightPage();
  void LoadObjects();
  scene3d::ArenaAllocator ArenaAllocator();
  void LogPart1Drawn();

  void RunPart1();
  void RunPart2();
  void RunPart3();
  part3::ShapeCanvas Part3Canvas();
  bool EscapePressed();
  void EnterPart(ShowPart part, const char* name);

  [[noreturn]] void ExitPath(Failure failure);
  void PrintMessage(const std::uint8_t* text, std::size_t size);

  platform::MachineInterface& m_;
  video::VideoOutput video_;
  LinearArena arena_;
  PulseRates pulses_{};
  TimelineClock timeline_;
  SoundConfig config_;
  music::MusicPlayers players_;
  // The player the card byte chose at init; none for a silent card.
  music::PlayerEntries* player_ = nullptr;
  scene3d::Scene scene_;
  part3::FlatShapes shapes_{};
  // Why the object file was refused, as printed.
  std::string objectProblem_;
  ProgramImage image_;

  ShowPart part_ = ShowPart::kStartUp;
  std::uint32_t fadePalettes_ = 0;
  std::uint32_t workImage0_ = 0;
  std::uint32_t workImage1_ = 0;
  video::PictureStore pictures_;
  bool keyboardMasked_ = false;
};

}  // namespace tidemark::app
