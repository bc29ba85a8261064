#include "modplayer/mod_run.h"

#include <memory>

#include "modplayer/program_dos.h"
#include "modplayer/trace.h"
#include "platform/dos.h"
#include "platform/gf1.h"
#include "platform/rtc.h"
#include "player/players.h"

namespace tidemark::modplayer {
namespace {

class VirtualHost : public platform::Host {
 public:
  platform::Clocks Now() override { return now; }
  void WaitForKey() override {}
  void ConsoleWrite(std::span<const std::uint8_t>) override {}
  platform::Clocks now = 0;
};

}  // namespace

int PlayModule(const ModOptions& options, std::span<const std::uint8_t> image, std::ostream& out,
               std::ostream& err) {
  const bool gus = options.path == player::PlayerPath::kGus;
  VirtualHost host;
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
  const auto end = static_cast<platform::Clocks>(options.seconds * platform::kPitHz);
  constexpr platform::Clocks kSlice = platform::kPitHz / 100;
  while (host.now < end) {
    host.now = std::min(end, host.now + kSlice);
    machine.RunSoundUntil(host.now);
  }
  p.Enter(slots.stop, call);
  p.Enter(slots.free, call);
  return 0;
}

}  // namespace tidemark::modplayer
