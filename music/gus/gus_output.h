// The GUS player's contact with the card: the synthesizer registers reached through the
// voice and register select ports at the configured base port, the card reset, the card
// memory writes, output on and off, volume ramps, and the volume mapping. The card is
// taken as present: nothing here asks whether it answers.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/machine/machine_interface.h"

namespace tidemark::music {

// Volume levels of the card's 12-bit logarithmic scale (in the high 12 bits of a word).
inline constexpr std::uint16_t kGusSilence = 0x1000;

// Entry v for a scaled volume v (0..63): a level proportional to v. Powers of two sit just
// below the next exponent step (0xFF0 mantissa); other values are 2^k + f, mantissa f / 2^k.
inline constexpr std::array<std::uint16_t, 64> GusVolumeTable = [] {
  std::array<std::uint16_t, 64> t{};
  t[0] = kGusSilence;
  for (int k = 0; k < 6; ++k) {
    const int power = 1 << k;
    t[power] = static_cast<std::uint16_t>(((k + 8) << 12) | 0xFF0);
    for (int f = 1; f < power && power + f < 64; ++f) {
      t[power + f] = static_cast<std::uint16_t>(((k + 9) << 12) | ((f * 256 / power) << 4));
    }
  }
  return t;
}();

// Synthesizer registers the player writes (numbers as written to the register select).
enum GusRegister : std::uint8_t {
  kVoiceControl = 0x00,
  kFrequencyControl = 0x01,
  kLoopStartHigh = 0x02,
  kEndHigh = 0x04,
  kRampRate = 0x06,
  kRampStart = 0x07,
  kRampEnd = 0x08,
  kCurrentVolume = 0x09,
  kCurrentHigh = 0x0A,
  kPanPosition = 0x0C,
  kRampControl = 0x0D,
  kActiveVoices = 0x0E,
  kDmaControl = 0x41,
  kMemoryLow = 0x43,
  kMemoryHigh = 0x44,
  kTimerControl = 0x45,
  kSamplingControl = 0x49,
  kResetRegister = 0x4C,
  kReadCurrentHigh = 0x8A,
  kReadCurrentLow = 0x8B,
  kInterruptSource = 0x8F,
};

// Values of the voice control and ramp control registers.
inline constexpr std::uint8_t kVoiceStop = 3;
inline constexpr std::uint8_t kVoicePlayOnce = 0;
inline constexpr std::uint8_t kVoiceLoop = 8;
inline constexpr std::uint8_t kRampStop = 3;
inline constexpr std::uint8_t kRampUp = 0x00;
inline constexpr std::uint8_t kRampDown = 0x40;

class GusCard {
 public:
  // Voices the reset and start set up; the module's channels use the first ones.
  static constexpr int kCardVoices = 25;

  explicit GusCard(platform::MachineInterface& machine) : machine_(machine) {}

  void SetPort(std::uint16_t port) { port_ = port; }

  // The card reset: synthesizer reset and run, DMA, timers and sampling off, 25 active
  // voices, all voices stopped, pending interrupts cleared, output enabled, ramp rate and
  // silence on the 25 voices, and on a GUS MAX the board control and the codec's mixer.
  void Reset();
  // Bytes into card memory from `address` on, interrupts off around each pair.
  void WriteMemory(std::uint32_t address, std::span<const std::uint8_t> bytes);
  // The start pans on the 25 voices, then the line out on.
  void OutputOn();
  // Line out off and all 25 voices and their ramps stopped.
  void Silence();

  void SelectVoice(int voice);
  void Write8(std::uint8_t reg, std::uint8_t value);
  void Write16(std::uint8_t reg, std::uint16_t value);
  // A voice address register pair (high part at `high_reg`, low part after it) from a
  // 20-bit card address, fraction 0.
  void WriteAddress(std::uint8_t high_reg, std::uint32_t address);
  // The low 16 bits of the selected voice's current address.
  std::uint16_t CurrentAddressLow();
  // Moves the selected voice's volume from level a to level b through the card's ramp.
  void Ramp(std::uint16_t a, std::uint16_t b);
  // `reads` reads of the mix control port.
  void Delay(int reads);

 private:
  std::uint16_t At(std::uint16_t offset) const {
    return static_cast<std::uint16_t>(port_ + offset);
  }
  std::uint8_t Read8(std::uint8_t reg);
  std::uint16_t Read16(std::uint8_t reg);
  void ClearPending();
  void SetUpMaxCodec();

  platform::MachineInterface& machine_;
  std::uint16_t port_ = 0x220;
};

}  // namespace tidemark::music
