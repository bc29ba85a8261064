// One emulated PC with the real-time clock, the card's memory, DOS with the program's
// block shrunk as the intro shrinks it, and both players; a test loads a module built from text
// into one player and runs the music clock tick by tick, keeping a trace line per tick.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "modplayer/program_dos.h"
#include "modplayer/trace.h"
#include "platform/dos.h"
#include "platform/gf1.h"
#include "platform/rtc.h"
#include "player/players.h"
#include "tests/player/module_builder.h"
#include "tests/support/fake_host.h"

namespace tidemark::testing {

class Harness {
 public:
  explicit Harness(player::PlayerPath path) : path_(path) {
    EXPECT_TRUE(modplayer::ShrinkProgramBlock(machine));
    largestFreeAtStart = modplayer::LargestFreeBlock(machine);
    player().SetTickObserver([this] {
      ++ticks;
      lines.push_back(modplayer::FormatTickLine(player()));
    });
  }

  player::MusicPlayer& player() {
    return path_ == player::PlayerPath::kGus ? static_cast<player::MusicPlayer&>(players.gus)
                                             : static_cast<player::MusicPlayer&>(players.sb);
  }
  const player::Sequencer& seq() { return player().sequencer(); }
  const player::ChannelState& ch(int c) { return seq().channel(c); }
  const player::GusChannelState& gusCh(int c) { return players.gus.sequencer().channels[c]; }
  const player::SbChannelState& sbCh(int c) { return players.sb.sequencer().channels[c]; }
  const player::SongState& song() { return seq().song; }

  player::PlayerResult Call(int slot, player::PlayerCall call = {}) {
    return player().Enter(slot, call);
  }
  bool Init() {
    player::PlayerCall call;
    call.signature = player::interfaceSignature;
    call.config = &config;
    return Call(player().MainSlots().init, call).ok;
  }
  bool Load(const std::vector<std::uint8_t>& image) {
    image_ = image;
    player::PlayerCall call;
    call.image = image_;
    return Call(player().MainSlots().load, call).ok;
  }
  bool Start() { return Call(player().MainSlots().start).ok; }
  // Init, load and start; false if any fails.
  bool Play(const ModuleSpec& spec) { return Init() && Load(BuildModule(spec)) && Start(); }

  // Blocks the players hold: every owned block of the chain but the environment and the
  // program's own. A broken chain counts as a failure and as no blocks.
  std::size_t PlayerBlocks() {
    const std::vector<platform::DosMemory::Block> chain = dos.memory().Blocks();
    EXPECT_FALSE(chain.empty()) << "the MCB chain is broken";
    return static_cast<std::size_t>(
        std::count_if(chain.begin(), chain.end(), [this](const platform::DosMemory::Block& b) {
          return b.owner != 0 && b.segment != dos.psp_segment() &&
                 b.segment != dos.environment_segment();
        }));
  }
  std::uint16_t LargestFree() { return modplayer::LargestFreeBlock(machine); }

  // Runs clock interrupts one by one until `n` more sequencer ticks have happened.
  void RunTicks(int n) {
    const int goal = ticks + n;
    for (int guard = 0; ticks < goal && guard < 200 * n; ++guard) Interrupt();
  }
  void Interrupt() {
    host.now = rtc.NextEventAt();
    machine.RunSoundUntil(host.now);
  }

  SoundConfig config;
  FakeHost host;
  // On the heap: the machine's port table is too large for a test's stack.
  std::unique_ptr<platform::Machine> machine_storage =
      std::make_unique<platform::Machine>(host, platform::CpuModel::k386, 0);
  platform::Machine& machine = *machine_storage;
  platform::Dos dos{machine, platform::DosConfig{}};
  std::uint16_t largestFreeAtStart = 0;
  platform::Rtc rtc{machine};
  platform::Gf1 gf1{machine, 0x220};
  player::MusicPlayers players{machine};
  int ticks = 0;
  std::vector<std::string> lines;

 private:
  player::PlayerPath path_;
  std::vector<std::uint8_t> image_;
};

}  // namespace tidemark::testing
