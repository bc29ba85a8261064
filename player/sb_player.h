// The Sound Blaster player: the module's channels mixed in software into a DMA ring. Its
// entry table has 10 slots; the main sequence uses init (0), load (1), start (2), stop (3)
// and free (4).
//
// Not yet here (the SB output stage): the card reset and detection, the DSP and DMA
// programming, the card interrupt, the volume table and the mixer's rendering. MixRun
// does only its state work (the start of output moving Primed to Playing, the channel cut
// in Ended and Paused), and the card reset answers as a present card would.
#pragma once

#include <array>
#include <cstdint>

#include "player/music_player.h"
#include "player/sb_sequencer.h"

namespace tidemark::player {

enum class PlayerState : std::uint8_t {
  kStopped = 0,
  kPrimed = 1,
  kPlaying = 2,
  kEnded = 3,
  kPaused = 4,
};

class SbPlayer : public MusicPlayer {
 public:
  enum Slot : int {
    kInit = 0,
    kLoad,
    kStart,
    kStop,
    kFree,
    kSetVolumes,
    kGetPosition,
    kHaltCard,
    kResetCard,
    kSyncQuery,
    kSlotCount
  };
  static constexpr std::uint16_t kMixBlockParagraphs = 0x600;

  explicit SbPlayer(platform::MachineInterface& machine);

  int SlotCount() const override { return kSlotCount; }
  MainEntrySlots MainSlots() const override { return {kInit, kLoad, kStart, kStop, kFree}; }
  PlayerResult Enter(int slot, const PlayerCall& call) override;

  const SbSequencer& sequencer() const override { return sequencer_; }
  PlayerState state() const { return state_; }
  std::uint8_t mixVolume() const { return mixVolume_; }
  bool stereo() const { return stereo_; }

 private:
  using Entry = PlayerResult (SbPlayer::*)(const PlayerCall&);

  PlayerResult Init(const PlayerCall& call);
  PlayerResult Load(const PlayerCall& call);
  PlayerResult Start(const PlayerCall& call);
  PlayerResult Stop(const PlayerCall& call);
  PlayerResult Free(const PlayerCall& call);
  PlayerResult SetVolumes(const PlayerCall& call);
  PlayerResult GetPosition(const PlayerCall& call);
  PlayerResult HaltCardEntry(const PlayerCall& call);
  PlayerResult ResetCardEntry(const PlayerCall& call);
  PlayerResult SyncQuery(const PlayerCall& call);

  SbSequencer& mutable_sequencer() override { return sequencer_; }
  void OnClockInterrupt() override;
  bool LoadSamples(std::span<const std::uint8_t> image, std::uint32_t at);
  void TickWork();
  void MixRun();
  // The card-side steps of the output stage, still empty.
  void HaltCard() {}
  bool ResetCard() { return true; }
  void StartCardOutput() {}

  static const std::array<Entry, kSlotCount> kEntries;

  SbSequencer sequencer_{module_, clock_};

  std::uint16_t port_ = 0x220;
  std::uint8_t dmaChannel_ = 1;
  std::uint8_t irqLine_ = 7;
  std::uint16_t rate_ = 22'222;
  bool stereo_ = false;
  std::uint8_t clockSource_ = 0;
  std::uint8_t firstOrder_ = 0;
  std::uint8_t flags_ = 0;
  std::uint8_t mixVolume_ = 255;
  PlayerState state_ = PlayerState::kStopped;
  bool busy_ = false;
  std::uint16_t mixBlock_ = 0;
  std::uint16_t sampleBlock_ = 0;
};

}  // namespace tidemark::player
