// The Gravis UltraSound player: hardware voices on the card, one per module channel. Its
// entry table has 16 slots; the main sequence uses init (1), load (2), start (3), stop (4)
// and free (5).
//
// Output: channel c plays on card voice c. Two voice passes a tick carry the channels'
// VoiceRecords to the card: the third clock interrupt after a tick fades out every voice
// about to restart, switch sample or jump; the sixth sets addresses, volumes, pans and
// frequencies and starts the tick's new notes together.
#pragma once

#include <array>
#include <cstdint>

#include "music/gus/gus_output.h"
#include "music/gus/gus_sequencer.h"
#include "music/core/music_player.h"

namespace tidemark::music {

class GusPlayer : public MusicPlayer {
 public:
  enum Slot : int {
    kDispatch = 0,
    kInit,
    kLoad,
    kStart,
    kStop,
    kFree,
    kGetVolumes,
    kSetVolumes,
    kSetRestart,
    kSetPosition,
    kGetPosition,
    kGetFlags,
    kSetFlags,
    kSilenceCard,
    kResetCard,
    kSyncQuery,
    kSlotCount
  };
  static constexpr int kCardVoices = GusCard::kCardVoices;

  explicit GusPlayer(platform::MachineInterface& machine);

  int SlotCount() const override { return kSlotCount; }
  MainEntrySlots MainSlots() const override { return {kInit, kLoad, kStart, kStop, kFree}; }
  PlayerResult Enter(int slot, const PlayerCall& call) override;

  const GusSequencer& sequencer() const override { return sequencer_; }
  std::uint8_t musicScale() const { return musicScale_; }

 private:
  using Entry = PlayerResult (GusPlayer::*)(const PlayerCall&);

  PlayerResult Dispatch(const PlayerCall& call);
  PlayerResult Init(const PlayerCall& call);
  PlayerResult Load(const PlayerCall& call);
  PlayerResult Start(const PlayerCall& call);
  PlayerResult Stop(const PlayerCall& call);
  PlayerResult Free(const PlayerCall& call);
  PlayerResult GetVolumes(const PlayerCall& call);
  PlayerResult SetVolumes(const PlayerCall& call);
  PlayerResult SetRestart(const PlayerCall& call);
  PlayerResult SetPosition(const PlayerCall& call);
  PlayerResult GetPosition(const PlayerCall& call);
  PlayerResult GetFlags(const PlayerCall& call);
  PlayerResult SetFlags(const PlayerCall& call);
  PlayerResult SilenceCard(const PlayerCall& call);
  PlayerResult ResetCardEntry(const PlayerCall& call);
  PlayerResult SyncQuery(const PlayerCall& call);

  GusSequencer& mutable_sequencer() override { return sequencer_; }
  void OnClockInterrupt() override;
  void AfterPatternsStored() override { ResetCard(); }
  bool PlaceSamples(std::span<const std::uint8_t> image, std::uint32_t at) override;
  void ResetCard() { card_.Reset(); }
  void OutputOn() { card_.OutputOn(); }
  void Silence() { card_.Silence(); }
  // The card level of a channel volume (0..64): silence while muted.
  std::uint16_t VolumeLevel(std::uint8_t volume) const;
  void RampDownPass();
  void StartPass();
  void SetUpVoice(int c);
  void SwitchSample(GusChannelState& ch);

  static const std::array<Entry, kSlotCount> kEntries;

  GusSequencer sequencer_{module_, clock_};

  std::uint16_t port_ = 0x220;
  std::uint8_t masterVolume_ = 255;
  std::uint8_t musicVolume_ = 255;
  std::uint8_t effectsVolume_ = 255;
  std::uint8_t musicScale_ = 255;
  std::uint8_t effectsScale_ = 255;
  std::uint16_t voicePhase_ = 20;
  GusCard card_;
};

}  // namespace tidemark::music
