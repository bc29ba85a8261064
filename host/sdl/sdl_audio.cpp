#include "host/sdl/sdl_audio.h"

#include <algorithm>

#include "platform/machine/machine.h"
#include "platform/machine/host.h"

namespace tidemark::platform::host {
namespace {

constexpr Uint16 kBufferFrames = 1024;  // 23 ms per callback

}  // namespace

SdlAudio::SdlAudio(Machine& machine, CardAudio& cards, Clocks start)
    : machine_(machine), cards_(cards), start_(start) {
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = kChannels;
  want.samples = kBufferFrames;
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  cards_.EnableConversion();
  // No changes allowed: SDL converts to whatever the device takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void SdlAudio::Callback(void* self, Uint8* stream, int length) {
  static_cast<SdlAudio*>(self)->Fill(reinterpret_cast<std::int16_t*>(stream),
                                     length / static_cast<int>(sizeof(std::int16_t) * kChannels));
}

void SdlAudio::Fill(std::int16_t* samples, int frames) {
  if (!started_) {
    // Audio time from the first callback: the sound side has not run since `start`, so
    // it starts there, and what it plays is heard from now on.
    started_ = true;
    start_ = std::max(start_, machine_.host().Now());
  }
  frames_done_ += frames;
  const Clocks until = start_ + (frames_done_ + cards_.LeadFrames()) * kPitHz / kRate;
  machine_.RunSoundUntil(until);
  cards_.Pull(samples, frames);
}

}  // namespace tidemark::platform::host
