// The host a module plays on when nothing listens in real time: a virtual clock, no keys,
// no console, and the cards' output taken by a CardAudio when one is given (a WAV being
// written, a benchmark). The SB card's millisecond waits poll the interval timer, so the
// clock moves on a little at each status poll, as the headless show's does.
#pragma once

#include "host/audio/card_audio.h"
#include "host/headless/headless_host.h"
#include "platform/machine/host.h"

namespace tidemark::modplayer {

class VirtualHost final : public platform::Host {
 public:
  // The headless host's step: a poll of the display status costs what it costs there.
  static constexpr platform::Clocks kStatusPollStep =
      platform::host::HeadlessHost::kStatusPollStep;

  platform::Clocks Now() override { return now; }
  void OnStatusPoll() override { now += kStatusPollStep; }
  platform::Clocks StatusPollStep() const override { return kStatusPollStep; }
  void OnStatusPolls(std::int64_t polls) override { now += polls * kStatusPollStep; }
  void WaitForKey() override {}
  void ConsoleWrite(std::span<const std::uint8_t>) override {}
  platform::SoundOutput* AddSoundSource() override {
    return audio ? audio->AddSource(SoundOnOwnThread()) : nullptr;
  }
  // Playing live, the audio device's callback runs the sound side; rendering, this thread.
  bool SoundOnOwnThread() const override { return live; }

  platform::Clocks now = 0;
  bool live = false;  // set before the machine is built
  platform::host::CardAudio* audio = nullptr;
};

}  // namespace tidemark::modplayer
