// The timeline clock: the interval timer calibrated to the display refresh drives
// FrameHook once per displayed frame. Each tick advances TickCounter and TimelineTick,
// takes at most one TimelineEvent row (sync flag, palette dips and flashes, the part-3
// shapes' pulses) and steps the palette fade one level towards normal.
#pragma once

#include <array>
#include <cstdint>

#include "app/event_log.h"
#include "platform/machine/machine_interface.h"
#include "video/frame_buffer.h"

namespace tidemark::app {

struct TimelineEvent {
  std::int32_t tick;    // the TimelineTick from which the row is due
  std::uint16_t value;  // row identity; a row acts only if it differs from the last one
  std::uint8_t flags;   // bit 7 pulse, bit 6 sync, bits 4-5 fade mode, bits 0-3 amount
};

inline constexpr int kTimelineRows = 80;
extern const std::array<TimelineEvent, kTimelineRows> kTimelineEvents;

inline constexpr std::uint8_t kSyncFlag = 0x40;
inline constexpr std::uint16_t kNormalFade = 128;

// pulseRate of the five part-3 shapes; the timeline stores into it, part 3 reads it.
using PulseRates = std::array<std::int16_t, 5>;

class TimelineClock {
 public:
  TimelineClock(platform::MachineInterface& machine, video::VideoOutput& video, PulseRates& pulses,
                EventLog& log);

  // Measures the display's frame period with the interval timer and hooks FrameHook.
  void CalibrateAndHook();
  // Standard timer rate and the saved vector back; nothing if never hooked. Whether it
  // restored.
  bool Restore();
  // The start of part 1: counters and cursor back to their start values.
  void ResetForPart1();

  // Clock state, written by FrameHook; the main sequence makes the documented resets.
  std::uint32_t TickCounter = 0;
  std::int32_t TimelineTick = 0;
  std::uint8_t EventCursor = 0;
  std::uint8_t TimelineFlags = 0;
  std::uint16_t FadeLevel = 0;

  bool hooked() const { return hooked_; }
  std::uint16_t period() const { return period_; }

 private:
  void FrameHook();
  void TakeRow();
  void WaitRetraceStart();

  platform::MachineInterface& m_;
  video::VideoOutput& video_;
  PulseRates& pulses_;
  EventLog& log_;
  std::uint16_t currentValue_ = 0;
  std::uint16_t lastAppliedValue_ = 0xFFFF;
  platform::FarPtr savedVector_{};
  platform::FarPtr hook_{};
  std::uint16_t period_ = 0;
  bool hooked_ = false;
};

}  // namespace tidemark::app
