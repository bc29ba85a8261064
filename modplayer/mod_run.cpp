/*
 * Plays one module from set-up to stop. The host and its optional CardAudio come first, the
 * emulated PC is built on them, and then the player is initialised, loaded and started through its
 * entry slots. From there a live run hands over to PlayLive, while a trace or WAV run moves the
 * virtual clock itself in short slices and lets the sound side catch up.
 */
#include "modplayer/mod_run.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "modplayer/live_play.h"
#include "modplayer/player_machine.h"
#include "modplayer/trace.h"
#include "modplayer/virtual_host.h"
#include "host/audio/card_audio.h"

namespace tidemark::modplayer {

// kShortSamples is the last check ParseModuleHeader makes, so the layout fields are already filled
// in and `full` exceeds the image size. With sample data at 2108, 1000 bytes of it and a 3000-byte
// file, `full` is 3108 and 108 zero bytes are added.
std::vector<std::uint8_t> CompleteSampleData(std::span<const std::uint8_t> image,
                                             music::PlayerPath path, const std::string& file,
                                             std::ostream& err) {
  const music::ModuleHeader h = music::ParseModuleHeader(image, path);
  if (h.error != music::LoadError::kShortSamples) return {};
  const std::size_t full = std::size_t{h.sampleDataAt} + h.sampleDataBytes;
  err << "tidemark-mod: " << file << ": warning: the file ends " << full - image.size()
      << " bytes short of its sample data (in sample " << h.errorSample
      << "); the missing bytes play as silence\n";
  std::vector<std::uint8_t> complete(image.begin(), image.end());
  complete.resize(full, 0);
  return complete;
}

int PlayModule(const ModOptions& options, std::span<const std::uint8_t> image, std::ostream& out,
               std::ostream& err) {
  VirtualHost host;
  // `live`, like `audio` below, must be set before PlayerMachine is built, because the host
  // answers the machine's sound questions from them. Both objects are declared ahead of `pc` and
  // so outlive it.
  host.live = options.live;
  std::unique_ptr<platform::host::CardAudio> audio;
  if (options.wav || options.live) {
    audio = std::make_unique<platform::host::CardAudio>();
    host.audio = audio.get();
  }
  if (options.wav) {
    try {
      audio->RecordTo(*options.wav, options.wavCardRate ? platform::host::WavRate::kCard
                                                        : platform::host::WavRate::kConverted);
    } catch (const std::runtime_error& e) {
      err << "tidemark-mod: " << e.what() << '\n';
      return 3;
    }
  }
  PlayerMachine pc(host, options.path);
  if (!pc.ready()) {
    err << "tidemark-mod: DOS refused to shrink the program's block\n";
    return 1;
  }
  SoundConfig config = pc.Config();
  config.firstOrder = static_cast<std::uint8_t>(options.order);
  music::MusicPlayer& p = pc.player();
  const music::MainEntrySlots slots = p.MainSlots();
  if (options.trace) p.SetTickObserver([&] { out << FormatTickLine(p) << '\n'; });

  // `image` may be pointed at this vector below, so it has to live as long as the player is in
  // use.
  const std::vector<std::uint8_t> completed =
      CompleteSampleData(image, options.path, options.file, err);
  if (!completed.empty()) image = completed;
  if (!pc.InitAndLoad(config, image)) {
    err << "tidemark-mod: " << options.file << ": " << music::Describe(p.loadError());
    if (p.loadErrorSample() != 0) err << " (sample " << p.loadErrorSample() << ")";
    err << '\n';
    return 1;
  }
  const music::PlayerCall none;
  if (!p.Enter(slots.start, none).ok) {
    err << "tidemark-mod: " << options.file << ": the player did not start\n";
    return 1;
  }
  if (options.live) {
    const bool played =
        PlayLive(pc, *audio, host.now, options.seconds, options.terminal, out, err);
    p.Enter(slots.stop, none);
    p.Enter(slots.free, none);
    return played ? 0 : 3;
  }
  // The card's start-up waits take machine time; the module then plays for the asked
  // time, which is what a WAV file holds, to the frame.
  const platform::Clocks begin = host.now;
  // Counted from `begin`, not from zero, so the card's start-up time does not shorten the music.
  // With 0 seconds the loop below does not run.
  const auto end = begin + static_cast<platform::Clocks>(std::llround(options.seconds * platform::kPitHz));
  if (audio) {
    // Leaves the start-up time out of the recording.
    audio->SkipUntil(begin);
    if (!options.wavCardRate) audio->StartWorker();
  }
  constexpr platform::Clocks kSlice = platform::kPitHz / 100;
  try {
    while (host.now < end) {
      // The min cuts the last slice short, so this step does not carry the clock past `end`.
      host.now = std::min(end, host.now + kSlice);
      pc.RunSoundUntil(host.now);
      if (audio) {
        audio->CatchUp(begin, host.now);
        audio->CheckSinks();
      }
    }
    if (audio) {
      // The last frames: every card delivers up to the end, then the file closes.
      pc.RunSoundUntil(host.now + platform::host::CardAudio::FinishLead());
      // The cards have just run FinishLead beyond host.now, but the clock itself was not moved, so
      // the recording still closes at host.now.
      audio->Finish(begin, host.now);
    }
  } catch (const std::runtime_error& e) {
    err << "tidemark-mod: " << e.what() << '\n';
    return 3;
  }
  p.Enter(slots.stop, none);
  p.Enter(slots.free, none);
  return 0;
}

}  // namespace tidemark::modplayer
