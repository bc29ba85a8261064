/*
 * Runs the three parts as polling loops beside the timer interrupt. FrameHook advances the tick
 * counters and sets TimelineFlags while a loop draws; the loop takes its animation from the tick,
 * so a slow machine drops frames but keeps time. Parts 1 and 2 end on the sync flag, which stays
 * set until a loop clears it.
 */
#include "app/part_loops.h"

#include "part3/part3_show.h"
#include "video/picture_pack.h"

namespace tidemark::app {
namespace {

constexpr std::uint8_t kEscapeScanCode = 1;

// The path period: from the first timeline row to the first that ends part 1.
std::int32_t PathPeriod() {
  // If the first row is at tick 10 and the first sync row at 700, the period is 690. Without a
  // sync row the result is 1, so the period is never zero.
  for (const TimelineEvent& e : kTimelineEvents) {
    if (e.flags & kSyncFlag) return e.tick - kTimelineEvents[0].tick;
  }
  return 1;
}

}  // namespace

// The masks wrap the phase at 512 entries, and the extra 128 is a quarter turn, reaching index 639
// at most. At t = 100 the indexes are 125 and 178. An entry of 16,384 gives x = 110 or y = 100;
// one of -16,384 gives x = -10 or y = 40.
LightPosition PageLight(const std::int16_t* sine, std::uint32_t t) {
  // Products of sine entries are shifted arithmetically, as everywhere.
  return {static_cast<std::int16_t>(50 + ((sine[((5 * t) >> 2) & 511] * 60) >> 14)),
          static_cast<std::int16_t>(70 + ((sine[((t >> 1) & 511) + 128] * 30) >> 14))};
}

bool PartLoops::EscapePressed() {
  return w_.machine.In(0x60) == kEscapeScanCode;
}

void PartLoops::EnterPart(ShowPart part, const char* name) {
  part_ = part;
  w_.log.Event("%s at timeline tick %d", name, w_.timeline.TimelineTick);
}

PartEnd PartLoops::RunPart1() {
  w_.timeline.ResetForPart1();
  // Starts the part dark: FrameHook raises the level by one per tick until it is normal.
  w_.timeline.FadeLevel = 0;
  w_.scene.StartPart1(PathPeriod(), [this](std::uint32_t size) { return w_.arena.Allocate(size); });
  EnterPart(ShowPart::kPart1, "part 1 starts");
  for (;;) {
    w_.scene.Part1Frame(w_.timeline.TickCounter);
    if (w_.timeline.TimelineFlags & kSyncFlag) break;
    if (EscapePressed()) {
      LogPart1Drawn();
      return PartEnd::kEscape;
    }
  }
  LogPart1Drawn();
  return PartEnd::kTimeline;
}

void PartLoops::LogPart1Drawn() {
  w_.log.Event("part 1 drew %u frames and %llu faces", w_.scene.framesDrawn(),
               static_cast<unsigned long long>(w_.scene.facesDrawn()));
}

PartEnd PartLoops::RunPart2() {
  EnterPart(ShowPart::kPart2, "part 1 ends; part 2 starts");
  const std::uint8_t* lit = w_.memory.LitPage();
  const std::int16_t* sine = w_.memory.SineTable().data();
  for (part2_.page = 0; part2_.page < video::kPageCount; ++part2_.page) {
    // Clears the flag that ended part 1 or the previous page; otherwise this page would end after
    // one frame. It is done before decoding, so a sync row taken during the decode still counts.
    w_.timeline.TimelineFlags = 0;
    DecodePage(part2_.page);
    for (;;) {
      part2_.light = PageLight(sine, w_.timeline.TickCounter);
      LightPage();
      w_.video.Show(lit);
      if (w_.timeline.TimelineFlags & kSyncFlag) break;
      if (EscapePressed()) return PartEnd::kEscape;
    }
  }
  w_.timeline.TimelineFlags = 0;
  return PartEnd::kTimeline;
}

// Refills the frame buffer with the page's colours and WorkImage 0 with its heights. LightPage
// reads both for every frame, so the lit result goes to WorkImage 1 instead.
void PartLoops::DecodePage(std::size_t page) {
  const video::PictureStore::Entry& entry = w_.pictures.entry(page);
  w_.pictures.Bring(w_.memory.StoredPicture(entry), page, w_.video.FrameBuffer(),
                    w_.memory.WorkImage0());
  w_.log.Event("page %zu at timeline tick %d: decoded", page, w_.timeline.TimelineTick);
}

void PartLoops::LightPage() {
  video::LightPage({.heights = w_.memory.HeightMap(),
                    .colours = w_.video.FrameBuffer().data(),
                    .lightMap = w_.scene.lightMap(),
                    .shade = w_.memory.Shade(),
                    .out = w_.memory.LitPage(),
                    .round = w_.scene.roundLightMap()},
                   part2_.light.x, part2_.light.y);
}

PartEnd PartLoops::RunPart3() {
  EnterPart(ShowPart::kPart3, "part 2 ends; part 3 starts");
  const ArenaLayout& l = w_.arena.layout();
  w_.video.SelectBackground(l.borderImage);
  w_.video.CopyBackground();
  // Restarts only the animation count; TimelineTick runs on, so later rows still fall due on time.
  w_.timeline.TickCounter = 0;
  w_.video.window.xMin = 31;
  w_.video.window.yMax = 175;
  part3::Part3Show show(Part3Canvas(), w_.shapes, w_.pulses);
  do {
    w_.video.CopyBackgroundWindow();
    // Read once, because the interrupt may advance it between the drawing and the log line.
    const std::uint32_t tick = w_.timeline.TickCounter;
    if (show.DrawFrame(tick)) {
      w_.log.Event("part 3 page turn at tick %u: page at byte %zu", tick, show.text.PageCursor);
    }
    w_.video.Present();
  } while (!EscapePressed());
  return PartEnd::kEscape;
}

part3::ShapeCanvas PartLoops::Part3Canvas() {
  return {.frame = w_.video.FrameBuffer(),
          .window = &w_.video.window,
          .sine = w_.memory.SineTable().data(),
          .blend = w_.memory.BlendTable().data(),
          .division = w_.memory.Division(),
          .clipPool = w_.memory.ClipPool()};
}

}  // namespace tidemark::app
