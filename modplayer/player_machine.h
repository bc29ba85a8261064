// One emulated PC with the music players and nothing else: the machine on the caller's
// host, DOS with the program's block shrunk as
// the intro shrinks it, the real-time clock, the interval timer and the first DMA
// controller, the sound card of the chosen path at the default settings, and both players.
// The module player, the player tests and the module fuzz target all build this one. The
// SB card's start-up waits poll the interval timer, so the host's clock must move on a
// status poll (Host::OnStatusPoll).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/devices/dma8237.h"
#include "platform/services/dos.h"
#include "platform/devices/gf1.h"
#include "platform/machine/machine.h"
#include "platform/devices/pit.h"
#include "platform/devices/rtc.h"
#include "platform/devices/sb_dsp.h"
#include "platform/services/bios_timer.h"
#include "music/players.h"
#include "music/core/sound_config.h"

namespace tidemark::modplayer {

class PlayerMachine {
 public:
  // `sb_model`: the SB path's card (platform::SbModelNamed), by default DSP version 2.
  PlayerMachine(platform::Host& host, music::PlayerPath path, std::string_view sb_model = "sb");
  PlayerMachine(const PlayerMachine&) = delete;
  PlayerMachine& operator=(const PlayerMachine&) = delete;

  // False when DOS refused to shrink the program's block (never in practice).
  bool ready() const { return ready_; }
  music::PlayerPath path() const { return path_; }
  // The player of the path, reached as the program reaches it.
  music::MusicPlayer& player();
  // The sound settings of the path's card, as the setup screen leaves them.
  SoundConfig Config() const;
  // Init (with the interface signature) and load; false when the load fails.
  bool InitAndLoad(const SoundConfig& config, std::span<const std::uint8_t> image);
  // Runs the sound side up to `until`, as the host's audio would.
  void RunSoundUntil(platform::Clocks until) { machine().RunSoundUntil(until); }

  platform::Machine& machine() { return machine_; }
  platform::Dos& dos() { return dos_; }
  platform::Rtc& rtc() { return rtc_; }
  // The GUS path's card; none on the SB path.
  platform::Gf1* gf1() { return gf1_.get(); }
  // The SB path's card at 220h, IRQ 7, DMA 1; none on the GUS path.
  platform::SbDsp* sb() { return sb_.get(); }
  music::MusicPlayers& players() { return players_; }

 private:
  music::PlayerPath path_;
  platform::Machine machine_;
  platform::Dos dos_;
  bool ready_;
  platform::Rtc rtc_;
  platform::Pit pit_;
  platform::BiosTimer biosTimer_;
  platform::Dma8237 dma_;
  std::unique_ptr<platform::Gf1> gf1_;
  std::unique_ptr<platform::SbDsp> sb_;
  music::MusicPlayers players_;
};

}  // namespace tidemark::modplayer
