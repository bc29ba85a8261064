#include "modplayer/mod_run.h"

#include <memory>

#include "modplayer/program_dos.h"
#include "modplayer/trace.h"
#include "platform/dos.h"
#include "platform/dma8237.h"
#include "platform/gf1.h"
#include "platform/host/audio/card_audio.h"
#include "platform/host/headless/headless_host.h"
#include "platform/pit.h"
#include "platform/rtc.h"
#include "platform/sb_dsp.h"
#include "player/players.h"

namespace tidemark::modplayer {
namespace {

class VirtualHost : public platform::Host {
 public:
  platform::Clocks Now() override { return now; }
  // The SB card's millisecond waits poll the interval timer.
  void OnStatusPoll() override { now += platform::host::HeadlessHost::kStatusPollStep; }
  void WaitForKey() override {}
  void ConsoleWrite(std::span<const std::uint8_t>) override {}
  platform::SoundOutput* AddSoundSource() override { return audio ? audio->AddSource() : nullptr; }
  platform::Clocks now = 0;
  platform::host::CardAudio* audio = nullptr;
};

}  // namespace

int PlayModule(const ModOptions& options, std::span<const std::uint8_t> image, std::ostream& out,
               std::ostream& err) {
  const bool gus = options.path == player::PlayerPath::kGus;
  VirtualHost host;
  std::unique_ptr<platform::host::CardAudio> audio;
  if (options.wav) {
    audio = std::make_unique<platform::host::CardAudio>();
    try {
      audio->RecordTo(*options.wav);
    } catch (const std::runtime_error& e) {
      err << "tidemark-mod: " << e.what() << '\n';
      return 1;
    }
    host.audio = audio.get();
  }
  platform::Machine machine(host, platform::CpuModel::k386, 0);
  platform::Dos dos(machine, platform::DosConfig{});
  if (!ShrinkProgramBlock(machine)) {
    err << "tidemark-mod: DOS refused to shrink the program's block\n";
    return 1;
  }
  platform::Rtc rtc(machine);
  SoundConfig config;
  config.card = static_cast<std::uint8_t>(gus ? CardType::kGravis : CardType::kSbMono);
  config.firstOrder = static_cast<std::uint8_t>(options.order);
  std::unique_ptr<platform::Gf1> card;
  if (gus) card = std::make_unique<platform::Gf1>(machine, config.basePort);
  // The SB path's card: a DSP version 2 at the default settings, on the first 8237.
  platform::Pit pit(machine);
  platform::Dma8237 dma(machine);
  std::unique_ptr<platform::SbDsp> sb;
  if (!gus) {
    sb = std::make_unique<platform::SbDsp>(
        machine, dma,
        platform::SbSettings{*platform::SbModelNamed("sb"), config.basePort, config.irqLine,
                             config.dmaChannel});
  }

  player::MusicPlayers players(machine);
  player::MusicPlayer& p = gus ? static_cast<player::MusicPlayer&>(players.gus)
                               : static_cast<player::MusicPlayer&>(players.sb);
  const player::MainEntrySlots slots = p.MainSlots();
  if (options.trace) p.SetTickObserver([&] { out << FormatTickLine(p) << '\n'; });

  player::PlayerCall call;
  call.signature = player::interfaceSignature;
  call.config = &config;
  p.Enter(slots.init, call);
  call.image = image;
  if (!p.Enter(slots.load, call).ok) {
    err << "tidemark-mod: " << options.file << ": " << player::Describe(p.loadError());
    if (p.loadErrorSample() != 0) err << " (sample " << p.loadErrorSample() << ")";
    err << '\n';
    return 1;
  }
  if (!p.Enter(slots.start, call).ok) {
    err << "tidemark-mod: " << options.file << ": the player did not start\n";
    return 1;
  }
  // The card's start-up waits take machine time (silence at the head of a WAV file); the
  // module then plays for the asked time.
  const platform::Clocks begin = host.now;
  const auto end = begin + static_cast<platform::Clocks>(options.seconds * platform::kPitHz);
  constexpr platform::Clocks kSlice = platform::kPitHz / 100;
  while (host.now < end) {
    host.now = std::min(end, host.now + kSlice);
    machine.RunSoundUntil(host.now);
    if (audio) audio->CatchUp(0, host.now);
  }
  p.Enter(slots.stop, call);
  p.Enter(slots.free, call);
  return 0;
}

}  // namespace tidemark::modplayer
