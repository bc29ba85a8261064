#include "host/audio/card_audio.h"

#include <SDL.h>

#include <algorithm>
#include <deque>

namespace tidemark::platform::host {

class CardAudio::Source final : public SoundOutput {
 public:
  ~Source() override {
    for (SDL_AudioStream* s : streams_) SDL_FreeAudioStream(s);
  }

  void Play(std::span<const std::int16_t> frames, int rate) override {
    std::lock_guard lock(mutex_);
    if (rate != rate_ || streams_.empty()) {
      // The old stream keeps what it holds and is drained first.
      if (!streams_.empty()) SDL_AudioStreamFlush(streams_.back());
      SDL_AudioStream* s =
          SDL_NewAudioStream(AUDIO_S16SYS, kChannels, rate, AUDIO_S16SYS, kChannels, kRate);
      if (!s) return;  // no memory for a stream: this card's frames are dropped (silence)
      streams_.push_back(s);
      rate_ = rate;
    }
    SDL_AudioStreamPut(streams_.back(), frames.data(), static_cast<int>(frames.size_bytes()));
  }

  // Frames ready at 44,100 Hz.
  int Available() {
    std::lock_guard lock(mutex_);
    int frames = 0;
    for (SDL_AudioStream* s : streams_) frames += SDL_AudioStreamAvailable(s) / (kChannels * 2);
    return frames;
  }

  // Adds up to `frames` frames into `sum`.
  void AddTo(std::vector<std::int32_t>& sum, int frames, std::vector<std::int16_t>& scratch) {
    std::lock_guard lock(mutex_);
    scratch.resize(static_cast<std::size_t>(frames) * kChannels);
    int done = 0;
    while (done < frames && !streams_.empty()) {
      SDL_AudioStream* s = streams_.front();
      const int want = (frames - done) * kChannels * 2;
      const int got = std::max(0, SDL_AudioStreamGet(s, scratch.data(), want)) / 2;
      for (int i = 0; i < got; ++i) sum[static_cast<std::size_t>(done) * kChannels + i] += scratch[i];
      done += got / kChannels;
      if (got * 2 == want || streams_.size() == 1) break;
      SDL_FreeAudioStream(s);  // drained, and a newer stream follows
      streams_.pop_front();
    }
  }

 private:
  std::mutex mutex_;
  std::deque<SDL_AudioStream*> streams_;
  int rate_ = 0;
};

CardAudio::CardAudio() = default;
CardAudio::~CardAudio() = default;

SoundOutput* CardAudio::AddSource() {
  std::lock_guard lock(mutex_);
  sources_.push_back(std::make_unique<Source>());
  return sources_.back().get();
}

void CardAudio::RecordTo(const std::string& path) {
  std::lock_guard lock(mutex_);
  wav_.emplace(path);
}

void CardAudio::StopRecording() {
  std::lock_guard lock(mutex_);
  wav_.reset();
}

void CardAudio::SetTap(std::function<void(std::span<const std::int16_t>)> tap) {
  std::lock_guard lock(mutex_);
  tap_ = std::move(tap);
}

void CardAudio::Pull(std::int16_t* out, int frames) {
  std::lock_guard lock(mutex_);
  sum_.assign(static_cast<std::size_t>(frames) * kChannels, 0);
  for (const auto& s : sources_) s->AddTo(sum_, frames, scratch_);
  for (std::size_t i = 0; i < sum_.size(); ++i) {
    out[i] = static_cast<std::int16_t>(std::clamp(sum_[i], -32768, 32767));
  }
  if (wav_) wav_->Write(std::span<const std::int16_t>(out, sum_.size()));
  if (tap_) tap_(std::span<const std::int16_t>(out, sum_.size()));
}

void CardAudio::CatchUp(Clocks start, Clocks t) {
  std::int64_t due = (t - start) * kRate / kPitHz - kLeadFrames;
  {
    // Never ahead of what every card delivered, so a stream's delay cannot leave a gap.
    std::lock_guard lock(mutex_);
    for (const auto& s : sources_) due = std::min<std::int64_t>(due, pulled_ + s->Available());
  }
  while (pulled_ < due) {
    const int n = static_cast<int>(std::min<std::int64_t>(due - pulled_, 4'096));
    block_.resize(static_cast<std::size_t>(n) * kChannels);
    Pull(block_.data(), n);
    pulled_ += n;
  }
}

}  // namespace tidemark::platform::host
