/*
 * Runs the real-time clock at 1,024 interrupts a second and turns a tempo into the step added to a
 * 32-bit phase. Toggle exchanges the interrupt vector and clock settings with a saved pair, so the
 * same code installs and removes the handler. Handle acknowledges each interrupt and runs the
 * callback, but does not advance the phase itself.
 */
#include "music/core/music_clock.h"

#include <algorithm>

namespace tidemark::music {
namespace {

constexpr std::uint16_t kRtcIndex = 0x70;
constexpr std::uint16_t kRtcData = 0x71;
constexpr std::uint16_t kSlaveMask = 0xA1;
constexpr std::uint8_t kRateSelect1024Hz = 6;

}  // namespace

int TicksPerSecond(std::uint8_t tempo, bool limit_tempo) {
  const int bpm = limit_tempo ? std::clamp<int>(tempo, 76, 202) : tempo;
  return 2 * bpm / 5;
}

std::uint32_t TickStepFor(int ticks_per_second) {
  // t:0000 / rate gives the high word, remainder:0000 / rate the low word (t < rate, so
  // neither quotient leaves 16 bits).
  const auto t = static_cast<std::uint32_t>(ticks_per_second);
  // Tempo 125 gives 50 ticks: 50 * 65536 / 1024 = 3200 with no remainder, so the step is 0C800000h
  // and a carry comes about every 20.5 interrupts.
  const std::uint32_t high = (t << 16) / kInterruptRate;
  const std::uint32_t rest = (t << 16) % kInterruptRate;
  const std::uint32_t low = (rest << 16) / kInterruptRate;
  return (high << 16) | low;
}

MusicClock::MusicClock(platform::MachineInterface& machine, bool limit_tempo,
                       std::function<void()> on_interrupt)
    : machine_(machine), limit_tempo_(limit_tempo), on_interrupt_(std::move(on_interrupt)) {
  handler_ = machine_.routines().Add("music clock", [this](platform::Regs&) { Handle(); });
  // The saved pair starts as our own handler with periodic and unmasked set, so the first Toggle
  // installs.
  saved_vector_ = handler_;
  SetTempo(125);
}

void MusicClock::IoDelay() {
  machine_.Out(0x80, 0);
}

std::uint8_t MusicClock::ReadRtc(std::uint8_t index) {
  machine_.Out(kRtcIndex, index);
  IoDelay();
  return machine_.In(kRtcData);
}

void MusicClock::WriteRtc(std::uint8_t index, std::uint8_t value) {
  machine_.Out(kRtcIndex, index);
  IoDelay();
  machine_.Out(kRtcData, value);
}

void MusicClock::Toggle() {
  const Settings s = saved_settings_;
  machine_.Cli();
  WriteRtc(0x0A, static_cast<std::uint8_t>((ReadRtc(0x0A) & 0xF0) | kRateSelect1024Hz));
  // Update-ended and alarm interrupts stay off either way.
  std::uint8_t b = static_cast<std::uint8_t>(ReadRtc(0x0B) & ~0x70);
  if (s.periodic) b |= 0x40;
  WriteRtc(0x0B, b);
  const std::uint8_t mask = machine_.In(kSlaveMask);
  machine_.Out(kSlaveMask, static_cast<std::uint8_t>(s.unmasked ? mask & ~0x01 : mask | 0x01));
  const platform::FarPtr current =
      platform::FarPtr::FromPacked(machine_.memory().Read32(kClockVectorAddress));
  machine_.memory().Write32(kClockVectorAddress, saved_vector_.Packed());
  saved_vector_ = current;
  // Removal does not restore the settings found at install: it turns the periodic interrupt off
  // and masks IRQ 8.
  saved_settings_ = Settings{!s.periodic, !s.unmasked};
  installed_ = !installed_;
  machine_.Out(0xA0, 0x20);
  machine_.Out(0x20, 0x20);
  machine_.Sti();
}

void MusicClock::Handle() {
  ReadRtc(0x0C);  // acknowledge: reading register C releases the line
  machine_.Out(0xA0, 0x20);
  machine_.Out(0x20, 0x20);
  // From here the callback can itself be interrupted, even by the next clock interrupt.
  machine_.Sti();
  ++interrupts_;
  on_interrupt_();
  // The previous handler is not called.
}

}  // namespace tidemark::music
