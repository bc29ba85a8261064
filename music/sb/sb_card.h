// The SB player's contact with the sound hardware: the card's DSP and mixer chip at base
// port B, the first 8237 DMA controller, the card's interrupt line at the 8259s, and the
// millisecond waits the card needs, timed with the interval timer.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine/machine_interface.h"
#include "music/sb/mixer.h"

namespace tidemark::music {

// The card settings the init entry takes from SoundConfig.
struct CardSettings {
  std::uint16_t port = 0x220;
  std::uint8_t dmaChannel = 1;  // 0..7; only 0..3 are served
  std::uint8_t irqLine = 7;     // 0..15
  std::uint16_t rate = 22'222;
  bool stereo = false;  // configured output
};

// 256 - (floor(1,000,000 / rate) >> s), s = 1 in stereo; only the quotient's low byte.
std::uint8_t TimeConstant(std::uint16_t rate, bool stereo);

class SbCard final : public MixerCard {
 public:
  static constexpr std::array<std::uint16_t, 4> kPagePorts = {0x87, 0x83, 0x81, 0x82};

  explicit SbCard(platform::MachineInterface& machine);
  SbCard(const SbCard&) = delete;
  SbCard& operator=(const SbCard&) = delete;

  CardSettings settings;

  // About n milliseconds on the interval timer's channel 0.
  void WaitMs(int n);
  void HaltCard();
  // Halts, re-initialises and detects the card; false when no DSP answers at B.
  bool ResetCard();
  void ProgramRate();
  // Auto-initialising transfer over the `ring_size` bytes at linear `ring_start`.
  void ProgramDma(std::uint32_t ring_start, std::uint16_t ring_size);
  void StartCardOutput() override;
  std::uint16_t ReadPlayOffset() override;
  // Install and remove of the card interrupt are one toggle, as for the music clock:
  // each call exchanges the IRQ's vector with the saved one and flips its mask bit.
  void ToggleHook();
  bool hooked() const { return hooked_; }

  bool stereo() const { return stereo_; }
  std::uint8_t dspMajor() const { return dspMajor_; }
  platform::FarPtr handler() const { return handler_; }

 private:
  void DspWrite(std::uint8_t value);
  std::uint8_t DspRead();
  void MixerWrite(std::uint8_t index, std::uint8_t value);
  void SetupMixerChip();
  void ResetPulse();
  void CardInterrupt();
  std::uint16_t Port(std::uint16_t offset) const {
    return static_cast<std::uint16_t>(settings.port + offset);
  }
  std::uint8_t Vector() const;

  platform::MachineInterface& machine_;
  bool stereo_ = false;
  std::uint8_t dspMajor_ = 1;
  std::uint16_t ringLow_ = 0;
  platform::FarPtr handler_;
  platform::FarPtr saved_;
  bool hooked_ = false;
};

}  // namespace tidemark::music
