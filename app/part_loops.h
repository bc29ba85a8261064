// The three timed parts of the show, each a loop of frames until the timeline ends it or
// Escape is pressed, with the state they keep: which part runs, and where part 2 stands
// (its page and the spotlight). Part 1 is the 3D scene, part 2 the twelve lit picture
// pages, part 3 the flat shapes and the text pages.
#pragma once

#include <cstdint>

#include "app/arena.h"
#include "app/event_log.h"
#include "app/program_memory.h"
#include "app/timeline.h"
#include "part3/flat_shapes.h"
#include "platform/machine/machine_interface.h"
#include "scene3d/scene.h"
#include "video/frame_buffer.h"
#include "video/invitation_pages.h"

namespace tidemark::app {

enum class ShowPart : std::uint8_t { kStartUp, kPart1, kPart2, kPart3, kExit };

// How a part's loop ended.
enum class PartEnd : std::uint8_t { kTimeline, kEscape };

// Where the spotlight of part 2 stands at TickCounter t.
struct LightPosition {
  std::int16_t x;
  std::int16_t y;
};
LightPosition PageLight(const std::int16_t* sine, std::uint32_t t);

// Where part 2 stands.
struct Part2State {
  std::uint16_t page = 0;  // the picture page shown; kPageCount once the part is over
  LightPosition light{0, 0};
};

// What the loops work on, all of it the program's.
struct PartWiring {
  platform::MachineInterface& machine;
  ProgramMemory& memory;
  LinearArena& arena;
  video::VideoOutput& video;
  TimelineClock& timeline;
  scene3d::Scene& scene;
  video::PictureStore& pictures;
  part3::FlatShapes& shapes;
  PulseRates& pulses;
  EventLog& log;
};

class PartLoops {
 public:
  explicit PartLoops(const PartWiring& wiring) : w_(wiring) {}

  // Each runs its part from its first frame; Escape is tested after each frame, so every
  // part shows at least one. Part 3 ends only with Escape.
  PartEnd RunPart1();
  PartEnd RunPart2();
  PartEnd RunPart3();

  ShowPart part() const { return part_; }
  void SetPart(ShowPart part) { part_ = part; }
  const Part2State& part2() const { return part2_; }

 private:
  void EnterPart(ShowPart part, const char* name);
  bool EscapePressed();
  void LogPart1Drawn();
  void DecodePage(std::size_t page);
  void LightPage();
  part3::ShapeCanvas Part3Canvas();

  PartWiring w_;
  ShowPart part_ = ShowPart::kStartUp;
  Part2State part2_;
};

}  // namespace tidemark::app
