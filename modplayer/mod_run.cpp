#include "modplayer/mod_run.h"

#include <algorithm>

#include "modplayer/player_machine.h"
#include "modplayer/trace.h"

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

std::vector<std::uint8_t> CompleteSampleData(std::span<const std::uint8_t> image,
                                             player::PlayerPath path, const std::string& file,
                                             std::ostream& err) {
  const player::ModuleHeader h = player::ParseModuleHeader(image, path);
  if (h.error != player::LoadError::kShortSamples) return {};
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
  PlayerMachine pc(host, options.path);
  if (!pc.ready()) {
    err << "tidemark-mod: DOS refused to shrink the program's block\n";
    return 1;
  }
  SoundConfig config = pc.Config();
  config.firstOrder = static_cast<std::uint8_t>(options.order);
  player::MusicPlayer& p = pc.player();
  const player::MainEntrySlots slots = p.MainSlots();
  if (options.trace) p.SetTickObserver([&] { out << FormatTickLine(p) << '\n'; });

  const std::vector<std::uint8_t> completed =
      CompleteSampleData(image, options.path, options.file, err);
  if (!completed.empty()) image = completed;
  if (!pc.InitAndLoad(config, image)) {
    err << "tidemark-mod: " << options.file << ": " << player::Describe(p.loadError());
    if (p.loadErrorSample() != 0) err << " (sample " << p.loadErrorSample() << ")";
    err << '\n';
    return 1;
  }
  const player::PlayerCall none;
  if (!p.Enter(slots.start, none).ok) {
    err << "tidemark-mod: " << options.file << ": the player did not start\n";
    return 1;
  }
  const auto end = static_cast<platform::Clocks>(options.seconds * platform::kPitHz);
  constexpr platform::Clocks kSlice = platform::kPitHz / 100;
  while (host.now < end) {
    host.now = std::min(end, host.now + kSlice);
    pc.RunSoundUntil(host.now);
  }
  p.Enter(slots.stop, none);
  p.Enter(slots.free, none);
  return 0;
}

}  // namespace tidemark::modplayer
