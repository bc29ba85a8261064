#include "platform/devices/sb_mixer.h"

namespace tidemark::platform {
namespace {

// A level nibble (0..15) as a gain in sixteenths, 0x0F giving unity.
int Gain(int nibble) {
  return nibble + 1;
}

}  // namespace

void SbMixer::Reset() {
  registers_.fill(0);
  registers_[kVoice] = 0x99;
  registers_[kMaster] = 0x99;
}

void SbMixer::WriteData(std::uint8_t value) {
  if (index_ == kReset) {
    Reset();
  } else {
    registers_[index_] = value;
  }
}

SbMixer::Levels SbMixer::VoiceLevels() const {
  const auto level = [this](int shift) {
    return Gain(registers_[kMaster] >> shift & 0x0F) * Gain(registers_[kVoice] >> shift & 0x0F);
  };
  return {level(4), level(0)};
}

}  // namespace tidemark::platform
