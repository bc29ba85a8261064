// The machine with the players that the module player uses (modplayer/player_machine.h);
// a test loads a module built from text into the path's player and runs the music clock
// tick by tick, keeping a trace line per tick.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "modplayer/player_machine.h"
#include "modplayer/program_dos.h"
#include "modplayer/trace.h"
#include "tests/support/module_builder.h"
#include "tests/support/fake_host.h"

namespace tidemark::testing {

class Harness {
 public:
  explicit Harness(music::PlayerPath path) : pc(host, path) {
    host.status_poll_step = 16;  // the SB card's millisecond waits poll the interval timer
    EXPECT_TRUE(pc.ready());
    config = pc.Config();
    largestFreeAtStart = modplayer::LargestFreeBlock(machine);
    player().SetTickObserver([this] {
      ++ticks;
      lines.push_back(modplayer::FormatTickLine(player()));
    });
  }

  music::MusicPlayer& player() { return pc.player(); }
  const music::Sequencer& seq() { return player().sequencer(); }
  const music::ChannelState& ch(int c) { return seq().channel(c); }
  const music::GusChannelState& gusCh(int c) { return players.gus.sequencer().channels[c]; }
  const music::SbChannelState& sbCh(int c) { return players.sb.sequencer().channels[c]; }
  const music::SongState& song() { return seq().song; }
  // The GUS path's card.
  platform::Gf1& gf1() { return *pc.gf1(); }

  music::PlayerResult Call(int slot, music::PlayerCall call = {}) {
    return player().Enter(slot, call);
  }
  bool Init() {
    music::PlayerCall call;
    call.signature = music::interfaceSignature;
    call.config = &config;
    return Call(player().MainSlots().init, call).ok;
  }
  bool Load(const std::vector<std::uint8_t>& image) {
    image_ = image;
    music::PlayerCall call;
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

  FakeHost host;
  modplayer::PlayerMachine pc;
  platform::Machine& machine = pc.machine();
  platform::Dos& dos = pc.dos();
  platform::Rtc& rtc = pc.rtc();
  music::MusicPlayers& players = pc.players();
  SoundConfig config;
  std::uint16_t largestFreeAtStart = 0;
  int ticks = 0;
  std::vector<std::string> lines;

 private:
  std::vector<std::uint8_t> image_;
};

}  // namespace tidemark::testing
