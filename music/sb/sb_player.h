// The Sound Blaster player: the module's channels mixed in software into a DMA ring that
// the card plays. Its entry table has 10 slots; the main sequence uses init (0), load (1),
// start (2), stop (3) and free (4).
#pragma once

#include <array>
#include <cstdint>

#include "music/core/music_player.h"
#include "music/sb/sb_sequencer.h"
#include "music/sb/mixer.h"
#include "music/sb/player_state.h"
#include "music/sb/sb_card.h"

namespace tidemark::music {

using music::PlayerState;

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

  explicit SbPlayer(platform::MachineInterface& machine);

  int SlotCount() const override { return kSlotCount; }
  MainEntrySlots MainSlots() const override { return {kInit, kLoad, kStart, kStop, kFree}; }
  PlayerResult Enter(int slot, const PlayerCall& call) override;

  const SbSequencer& sequencer() const override { return sequencer_; }
  PlayerState state() const { return state_; }
  std::uint8_t mixVolume() const { return mixVolume_; }
  bool stereo() const { return card_.settings.stereo; }
  const music::Mixer& mixer() const { return mixer_; }
  const music::SbCard& card() const { return card_; }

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
  bool PlaceSamples(std::span<const std::uint8_t> image, std::uint32_t at) override;
  // Whether the settings can be played: a DMA channel of the first controller and a rate
  // whose ring fits the ring region.
  bool Playable() const;
  void ToggleHooks();
  void TickWork();
  void MixRun();

  static const std::array<Entry, kSlotCount> kEntries;

  SbSequencer sequencer_{module_, clock_};

  music::SbCard card_;
  music::Mixer mixer_;
  std::uint8_t mixVolume_ = 255;
  PlayerState state_ = PlayerState::kStopped;
  bool busy_ = false;
  std::uint16_t mixBlock_ = 0;
  std::uint16_t sampleBlock_ = 0;
};

}  // namespace tidemark::music
