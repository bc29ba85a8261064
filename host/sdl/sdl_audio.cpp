#include "host/sdl/sdl_audio.h"

#include <algorithm>

#include "platform/machine/machine.h"
#include "platform/machine/host.h"

namespace tidemark::platform::host {
namespace {

constexpr Uint16 kBufferFrames = 1024;  // 23 ms per callback
// A device that asked for nothing this long has stalled.
constexpr Clocks kStall = kPitHz / 20;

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
  device_ = Sdl().OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ != 0) Sdl().PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (device_ != 0) Sdl().CloseAudioDevice(device_);
}

void SdlAudio::Callback(void* self, Uint8* stream, int length) {
  static_cast<SdlAudio*>(self)->Fill(reinterpret_cast<std::int16_t*>(stream),
                                     length / static_cast<int>(sizeof(std::int16_t) * kChannels));
}

void SdlAudio::Fill(std::int16_t* samples, int frames) {
  const Clocks now = machine_.host().Now();
  if (!started_) {
    // Audio time from the first callback: what the device takes in at its start is heard
    // from now on.
    started_ = true;
    start_ = std::max(start_, now);
  }
  frames_done_ += frames;
  // The device asks ahead of what it plays, so these frames' machine time is normally
  // ahead of the clock. Behind it, the device stopped asking for a while (a slow start, a
  // stall): audio time moves to the present, and what the cards play for the time missed
  // is dropped, so the music stays in step with the picture instead of lagging for ever.
  const Clocks at = start_ + frames_done_ * kPitHz / kRate;
  if (at < now - kStall) {
    start_ += now - at;
    cards_.Skip(static_cast<std::int64_t>((now - at) * kRate / kPitHz));
  }
  const Clocks until = start_ + (frames_done_ + cards_.LeadFrames()) * kPitHz / kRate;
  machine_.RunSoundUntil(until);
  cards_.Pull(samples, frames, start_ + (frames_done_ - frames) * kPitHz / kRate, until);
}

}  // namespace tidemark::platform::host
