// The music clock: the real-time clock's periodic interrupt at 1,024 Hz drives a 32-bit
// phase accumulator; every carry out of it is one sequencer tick at the module's tempo.
// Both players install, serve and remove it the same way; what a player does on each
// interrupt (voice passes, the tick, the mixer) is its own and comes in as a callback.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/machine/machine_interface.h"

namespace tidemark::music {

inline constexpr std::uint8_t kClockVector = 0x70;
inline constexpr std::uint32_t kClockVectorAddress = kClockVector * 4u;  // linear 0x1C0
inline constexpr std::uint16_t kInterruptRate = 1024;

// Ticks per second for a tempo: floor(2 * tempo / 5); the SB path first limits the tempo to
// 76..202 (30..80 ticks per second).
int TicksPerSecond(std::uint8_t tempo, bool limit_tempo);
// floor(t * 2^32 / rate) by two long-division steps, high word first.
std::uint32_t TickStepFor(int ticks_per_second);

class MusicClock {
 public:
  // `limit_tempo`: the SB path's tempo limits. `on_interrupt` runs on every interrupt after
  // the acknowledgement and the end-of-interrupt.
  MusicClock(platform::MachineInterface& machine, bool limit_tempo, std::function<void()> on_interrupt);
  MusicClock(const MusicClock&) = delete;
  MusicClock& operator=(const MusicClock&) = delete;

  void SetTempo(std::uint8_t bpm) { TickStep = TickStepFor(TicksPerSecond(bpm, limit_tempo_)); }
  void ResetPhase() { TickPhase = 0; }
  // TickPhase += TickStep; true on a carry out of bit 31 (one sequencer tick is due).
  bool Advance() {
    const std::uint32_t before = TickPhase;
    TickPhase += TickStep;
    return TickPhase < before;
  }

  // Install and remove are one toggle: each call exchanges vector 70h and the clock
  // settings with the saved pair, so calls alternate, install first.
  void Toggle();
  bool installed() const { return installed_; }

  // Interrupts served since construction (traces and tests).
  std::uint32_t interrupts() const { return interrupts_; }
  platform::FarPtr handler() const { return handler_; }

  std::uint32_t TickPhase = 0;
  std::uint32_t TickStep = 0;

 private:
  struct Settings {
    bool periodic;  // register B bit 6
    bool unmasked;  // IRQ 8 open at the slave controller
  };
  void Handle();
  std::uint8_t ReadRtc(std::uint8_t index);
  void WriteRtc(std::uint8_t index, std::uint8_t value);
  void IoDelay();

  platform::MachineInterface& machine_;
  bool limit_tempo_;
  std::function<void()> on_interrupt_;
  platform::FarPtr handler_;
  platform::FarPtr saved_vector_;
  Settings saved_settings_{true, true};
  bool installed_ = false;
  std::uint32_t interrupts_ = 0;
};

}  // namespace tidemark::music
