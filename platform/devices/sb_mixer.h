// The mixer chip of the Sound Blaster Pro family, at index B+4 and data B+5 of the card
// (the DSP, sb_dsp.h, forwards the two ports and guards the chip with its own lock). It
// holds 256 byte registers; the ones that act: 04 voice and 22 master level (left in the
// high nibble, right in the low), 0E output (bit 1 stereo, heard on the SB Pro). Writing
// register 00 resets the chip: every register 0, voice and master 0x99.
#pragma once

#include <array>
#include <cstdint>

namespace tidemark::platform {

class SbMixer {
 public:
  static constexpr std::uint8_t kReset = 0x00;
  static constexpr std::uint8_t kVoice = 0x04;
  static constexpr std::uint8_t kOutput = 0x0E;
  static constexpr std::uint8_t kMaster = 0x22;
  static constexpr std::uint8_t kStereoBit = 0x02;  // register 0E

  SbMixer() { Reset(); }

  void Reset();
  void SelectIndex(std::uint8_t index) { index_ = index; }
  std::uint8_t ReadData() const { return registers_[index_]; }
  void WriteData(std::uint8_t value);

  std::uint8_t Register(std::uint8_t index) const { return registers_[index]; }
  bool stereo() const { return (registers_[kOutput] & kStereoBit) != 0; }

  struct Levels {
    int left;  // in 256ths
    int right;
  };
  // The gain of the voice output on each side: master times voice, each level nibble n
  // counting n + 1 sixteenths (0x0F unity).
  Levels VoiceLevels() const;

 private:
  std::uint8_t index_ = 0;
  std::array<std::uint8_t, 256> registers_{};
};

}  // namespace tidemark::platform
