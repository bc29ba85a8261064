// Where the converted sound goes: the summed output of every card at 44,100 Hz, 16-bit
// stereo, in order and without gaps, as CardAudio hands it out (to the audio device, and
// to every sink attached). The WAV writer is one sink; a video recording's audio is
// another.
#pragma once

#include <cstdint>
#include <span>

namespace tidemark::platform::host {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Interleaved left, right. Called with CardAudio's lock held: no call back into it.
  // May throw std::runtime_error (a write that failed); CardAudio then detaches the sink
  // and keeps the message for its owner (CardAudio::CheckSinks).
  virtual void Write(std::span<const std::int16_t> frames) = 0;
};

}  // namespace tidemark::platform::host
