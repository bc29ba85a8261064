// The audio device (44,100 Hz, 16-bit stereo). Its callback is the sound thread: it runs
// the machine's sound side up to the machine time of the last sample it is asked for and
// a fixed margin beyond (CardAudio::LeadFrames, about 46 ms: the converter's lag), so the
// music clock and the cards advance in audio time and the cards' streams never run dry
// while the machine keeps up, and it hands the device what the cards played. Audio time
// starts at the device's first callback, so whatever the device takes in at its start
// does not shift the music against the picture. A callback that finds a stream short
// plays silence for the missing part and counts an underrun.
#pragma once

#include "host/sdl/sdl_library.h"

#include <cstdint>

#include "host/audio/card_audio.h"
#include "platform/machine/types.h"

namespace tidemark::platform {
class Machine;
}

namespace tidemark::platform::host {

class SdlAudio {
 public:
  static constexpr int kRate = 44'100;
  static constexpr int kChannels = 2;

  // Opens the device; open() tells whether that worked (SDL's audio subsystem must be
  // started). Sound starts at machine time `start`.
  SdlAudio(Machine& machine, CardAudio& cards, Clocks start);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool open() const { return device_ != 0; }
  // Stops the callbacks (and so the sound side) or lets them go on.
  void Pause(bool paused) {
    if (device_ != 0) Sdl().PauseAudioDevice(device_, paused ? 1 : 0);
  }
  // Callbacks that found a card's stream short.
  std::uint64_t underruns() const { return cards_.underruns(); }

 private:
  static void Callback(void* self, Uint8* stream, int length);
  void Fill(std::int16_t* samples, int frames);

  Machine& machine_;
  CardAudio& cards_;
  Clocks start_;
  bool started_ = false;          // sound thread only
  std::int64_t frames_done_ = 0;  // sound thread only
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace tidemark::platform::host
