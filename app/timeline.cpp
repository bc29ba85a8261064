#include "app/timeline.h"

#include "dosapi/calls.h"

namespace tidemark::app {
namespace {

constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint16_t kStatusPort = 0x3DA;
constexpr std::uint8_t kRetraceBit = 0x08;

}  // namespace

TimelineClock::TimelineClock(platform::MachineInterface& machine, video::VideoOutput& video,
                             PulseRates& pulses, EventLog& log)
    : m_(machine), video_(video), pulses_(pulses), log_(log) {
  hook_ = m_.routines().Add("FrameHook", [this](platform::Regs&) { FrameHook(); });
}

void TimelineClock::WaitRetraceStart() {
  while (m_.In(kStatusPort) & kRetraceBit) {
  }
  while (!(m_.In(kStatusPort) & kRetraceBit)) {
  }
}

void TimelineClock::CalibrateAndHook() {
  m_.Cli();
  savedVector_ = dosapi::GetVector(m_, kTimerVector);
  dosapi::SetVector(m_, kTimerVector, hook_);
  hooked_ = true;
  WaitRetraceStart();
  m_.Out(0x43, 0x36);  // channel 0, low then high byte, mode 3, binary
  m_.Out(0x40, 0);
  m_.Out(0x40, 0);
  m_.Sti();
  // Text mode 3 refreshes at the rate of mode 13h, so one text frame measures both.
  WaitRetraceStart();
  m_.Cli();
  m_.Out(0x43, 0x00);  // latch channel 0
  const std::uint16_t low = m_.In(0x40);
  const std::uint16_t count = static_cast<std::uint16_t>(low | (m_.In(0x40) << 8));
  // Mode 3 counts down by two per input clock.
  period_ = static_cast<std::uint16_t>(((65'536u - count) % 65'536u) / 2 + 5);
  m_.Out(0x43, 0x36);
  m_.Out(0x40, static_cast<std::uint8_t>(period_));
  m_.Out(0x40, static_cast<std::uint8_t>(period_ >> 8));
  m_.Sti();
  log_.Event("timer calibrated: period %u input clocks", period_);
}

bool TimelineClock::Restore() {
  if (!hooked_) return false;
  m_.Cli();
  m_.Out(0x43, 0x36);
  m_.Out(0x40, 0);
  m_.Out(0x40, 0);
  dosapi::SetVector(m_, kTimerVector, savedVector_);
  hooked_ = false;
  m_.Sti();
  return true;
}

void TimelineClock::ResetForPart1() {
  TickCounter = 0;
  TimelineTick = 0;
  EventCursor = 0;
}

void TimelineClock::TakeRow() {
  const TimelineEvent& row = kTimelineEvents[EventCursor];
  if (row.tick > TimelineTick) return;  // signed: the row is not due yet
  ++EventCursor;
  currentValue_ = row.value;
  if (row.value == lastAppliedValue_) return;
  lastAppliedValue_ = row.value;
  TimelineFlags = row.flags;
  if (row.flags & 0x80) {
    if (row.flags & 0x01) pulses_[0] = pulses_[1] = 1;
    if (row.flags & 0x02) pulses_[3] = pulses_[4] = -1;
  }
  const int mode = (row.flags >> 4) & 3;
  const int amount = row.flags & 0x0F;
  if (mode == 2) {
    FadeLevel = static_cast<std::uint16_t>(amount * 8);  // a dip below normal
  } else if (mode != 0) {
    FadeLevel = static_cast<std::uint16_t>((amount + 16) * 8);  // a flash above it
  }
  log_.Event("timeline row %u at tick %d: flags 0x%02X fade %u", EventCursor - 1u, TimelineTick,
             row.flags, FadeLevel);
}

void TimelineClock::FrameHook() {
  if (EventCursor < kTimelineRows) TakeRow();
  if (FadeLevel != kNormalFade) {
    video_.UploadFadePalette(FadeLevel);
    FadeLevel = static_cast<std::uint16_t>(FadeLevel > kNormalFade ? FadeLevel - 1 : FadeLevel + 1);
    log_.Event("fade level %u at tick %d", FadeLevel, TimelineTick);
  }
  ++TickCounter;
  // Kept: a 32-bit register, as the original's: past 2^31 - 1 the tick wraps to -2^31, and
  // no row is due again.
  TimelineTick = static_cast<std::int32_t>(static_cast<std::uint32_t>(TimelineTick) + 1u);
  m_.Out(0x20, 0x20);
}

}  // namespace tidemark::app
