// The spine of the program: processor checks, the start-up steps in their fixed order
// with the progress line before each, the three timed visual parts (part_loops.h), and the
// exit path. The program's memory is reached through its typed views (program_memory.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/arena.h"
#include "app/event_log.h"
#include "app/part_loops.h"
#include "app/program_memory.h"
#include "app/timeline.h"
#include "music/core/sound_config.h"
#include "music/players.h"
#include "part3/flat_shapes.h"
#include "platform/machine/machine_interface.h"
#include "scene3d/scene.h"
#include "video/frame_buffer.h"
#include "video/invitation_pages.h"

namespace tidemark::app {

class Program {
 public:
  explicit Program(platform::MachineInterface& machine);

  // Runs from the entry point to DOS terminate (which does not return).
  [[noreturn]] void Run();

  EventLog log;
  // Called as the setup screen is confirmed and just before the program terminates.
  std::function<void()> onSetupConfirmed;
  std::function<void()> onExit;

  ShowPart part() const { return parts_.part(); }
  const TimelineClock& timeline() const { return timeline_; }
  video::VideoOutput& video() { return video_; }
  const SoundConfig& soundConfig() const { return config_; }
  const LinearArena& arena() const { return arena_; }
  const ProgramImage& image() const { return memory_.image(); }
  std::uint32_t fadePalettes() const { return memory_.fadePalettes(); }
  const video::PictureStore& pictures() const { return pictures_; }
  std::uint32_t workImage0() const { return memory_.workImage0(); }
  const part3::FlatShapes& shapes() const { return shapes_; }
  const scene3d::Scene& scene() const { return scene_; }
  const music::MusicPlayers& players() const { return players_; }
  const Part2State& part2() const { return parts_.part2(); }
  // Called once the start-up steps are done (for --dump-tables).
  std::function<void()> onTablesBuilt;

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
  void PreparePicture(std::size_t page);
  void LoadObjects();
  scene3d::ArenaAllocator ArenaAllocator();
  void RunParts();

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
  ProgramMemory memory_;
  video::PictureStore pictures_;
  PartLoops parts_;
  bool keyboardMasked_ = false;
};

}  // namespace tidemark::app
