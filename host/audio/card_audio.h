// The sound cards' output on the host: each card plays into its own source at its own
// rate; an SDL audio stream per source converts it to 44,100 Hz stereo, and the sources are
// summed (with saturation) for the audio device or the WAV file. A card that changes its
// rate gets a new stream after the old one has drained, so nothing it played is lost.
//
// Pull takes what the sources hold; what a source has not delivered yet is silence. Hosts
// therefore run the sound side a little ahead of what they pull (kLeadFrames), which
// covers the streams' own delay (about 1,400 frames for SDL's resampler) and the cards'
// fetch groups; in virtual time CatchUp also never pulls past what every card delivered.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/wav_file.h"
#include "platform/machine/sound_output.h"
#include "platform/machine/types.h"

namespace tidemark::platform::host {

class CardAudio {
 public:
  static constexpr int kRate = 44'100;
  static constexpr int kChannels = 2;
  static constexpr int kLeadFrames = 2'048;

  CardAudio();
  ~CardAudio();
  CardAudio(const CardAudio&) = delete;
  CardAudio& operator=(const CardAudio&) = delete;

  // A new card output (any thread).
  SoundOutput* AddSource();
  // Also writes everything pulled from now on to a WAV file; throws std::runtime_error
  // naming the file when it cannot be created.
  void RecordTo(const std::string& path);
  void StopRecording();
  // Also hands everything pulled from now on, the WAV file's samples, to `tap` (called on
  // the pulling thread); an empty function stops it.
  void SetTap(std::function<void(std::span<const std::int16_t>)> tap);

  // The next `frames` frames of every source, summed, into `out` (and the WAV file).
  void Pull(std::int16_t* out, int frames);
  // Virtual time: pulls what is due at machine time `t` (kLeadFrames behind it) since
  // `start`, but no more than every source holds, for the WAV file; without one the
  // output is dropped.
  void CatchUp(Clocks start, Clocks t);
  // Frames CatchUp has pulled so far.
  std::int64_t caught_up() const { return pulled_; }

 private:
  class Source;

  std::mutex mutex_;
  std::vector<std::unique_ptr<Source>> sources_;
  std::optional<WavFile> wav_;
  std::function<void(std::span<const std::int16_t>)> tap_;
  std::int64_t pulled_ = 0;  // frames pulled by CatchUp
  // Buffers kept between pulls, so the audio callback allocates nothing once warmed up.
  std::vector<std::int32_t> sum_;
  std::vector<std::int16_t> scratch_;
  std::vector<std::int16_t> block_;  // CatchUp only
};

}  // namespace tidemark::platform::host
