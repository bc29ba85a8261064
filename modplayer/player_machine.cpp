/*
 * Assembles the emulated PC and gives callers one way to reach the chosen player. The path decides
 * which card exists and which player is returned, though both players are built. Callers check
 * ready(), take Config(), adjust it if they wish and pass it to InitAndLoad before they enter the
 * start slot.
 */
#include "modplayer/player_machine.h"

#include "modplayer/program_dos.h"

namespace tidemark::modplayer {

// Members are built in the order the class declares them, and that order matters: DOS must exist
// before the block is shrunk, and the DMA controller before the SB card that refers to it. The
// model name is looked up on the SB path only, where an unknown name makes value() throw.
PlayerMachine::PlayerMachine(platform::Host& host, music::PlayerPath path,
                             std::string_view sb_model)
    : path_(path),
      machine_(host, platform::CpuModel::k386, 0),
      dos_(machine_, platform::DosConfig{}),
      ready_(ShrinkProgramBlock(machine_)),
      rtc_(machine_),
      pit_(machine_),
      biosTimer_(machine_),
      dma_(machine_),
      gf1_(path == music::PlayerPath::kGus
               ? std::make_unique<platform::Gf1>(machine_, SoundConfig{}.basePort)
               : nullptr),
      sb_(path == music::PlayerPath::kSb
              ? std::make_unique<platform::SbDsp>(
                    machine_, dma_,
                    platform::SbSettings{platform::SbModelNamed(sb_model).value(), SoundConfig{}.basePort,
                                         SoundConfig{}.irqLine, SoundConfig{}.dmaChannel})
              : nullptr),
      players_(machine_) {}

music::MusicPlayer& PlayerMachine::player() {
  if (path_ == music::PlayerPath::kGus) return players_.gus;
  return players_.sb;
}

SoundConfig PlayerMachine::Config() const {
  SoundConfig config;
  config.card = static_cast<std::uint8_t>(path_ == music::PlayerPath::kGus ? CardType::kGravis
                                                                            : CardType::kSbMono);
  return config;
}

// Load reuses the init call's record, so signature and config stay set and the image is added.
// After a failure the reason is in the player's loadError().
bool PlayerMachine::InitAndLoad(const SoundConfig& config, std::span<const std::uint8_t> image) {
  music::MusicPlayer& p = player();
  music::PlayerCall call;
  call.signature = music::interfaceSignature;
  call.config = &config;
  p.Enter(p.MainSlots().init, call);
  call.image = image;
  return p.Enter(p.MainSlots().load, call).ok;
}

}  // namespace tidemark::modplayer
