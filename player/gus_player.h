// The Gravis UltraSound player: hardware voices on the card, one per module channel. Its
// entry table has 16 slots; the main sequence uses init (1), load (2), start (3), stop (4)
// and free (5).
//
// Not yet here (the GUS output stage): the card reset, output on and off, and what the two
// voice passes write to the card. The passes already do their bookkeeping on the channels
// (the end-of-song clearing, the trigger and start-offset reset, the applied pan), so the
// sequencer behaves as it will with them.
#pragma once

#include <array>
#include <cstdint>

#include "player/gus_sequencer.h"
#include "player/music_player.h"

namespace tidemark::player {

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
  static constexpr int kCardVoices = 25;

  explicit GusPlayer(platform::MachineInterface& machine);

  int SlotCount() const override { return kSlotCount; }
  MainEntrySlots MainSlots() const override { return {kInit, kLoad, kStart, kStop, kFree}; }
  PlayerResult Enter(int slot, const PlayerCall& call) override;

  const GusSequencer& sequencer() const override { return sequencer_; }
  std::uint16_t VoicePhase() const { return voicePhase_; }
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
  bool PlaceSamples(std::span<const std::uint8_t> image, std::uint32_t at);
  void WriteCardMemory(std::uint32_t address, std::span<const std::uint8_t> bytes);
  void WriteRegister8(std::uint8_t reg, std::uint8_t value);
  void WriteRegister16(std::uint8_t reg, std::uint16_t value);
  // The card-side steps of the output stage, still empty.
  void ResetCard() {}
  void OutputOn() {}
  void Silence() {}
  void RampDownPass();
  void StartPass();

  static const std::array<Entry, kSlotCount> kEntries;

  GusSequencer sequencer_{module_, clock_};

  std::uint16_t port_ = 0x220;
  std::uint8_t clockSource_ = 0;
  std::uint8_t firstOrder_ = 0;
  std::uint8_t flags_ = 0;
  std::uint8_t masterVolume_ = 255;
  std::uint8_t musicVolume_ = 255;
  std::uint8_t effectsVolume_ = 255;
  std::uint8_t musicScale_ = 255;
  std::uint8_t effectsScale_ = 255;
  std::uint16_t voicePhase_ = 20;
};

}  // namespace tidemark::player
