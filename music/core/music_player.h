// What the two players have in common: one context object holding the loaded module and
// the music clock of one player (each player adds its own sequencer and card), the init
// settings and load steps both take (the column store and pattern buffer from DOS, the
// header, the de-duplicated columns, then the player's own sample placing), and the
// position and sync answers.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "music/core/loaded_module.h"
#include "music/core/music_clock.h"
#include "music/core/player_entries.h"
#include "music/core/sequencer.h"
#include "platform/machine/machine_interface.h"

namespace tidemark::music {

class MusicPlayer : public PlayerEntries {
 public:
  ~MusicPlayer() override;

  // For the module player's trace and for tests; the entries are the only way in for the
  // program itself.
  virtual const Sequencer& sequencer() const = 0;
  const MusicClock& clock() const { return clock_; }
  const LoadedModule& module() const { return module_; }
  LoadError loadError() const { return loadError_; }
  int loadErrorSample() const { return loadErrorSample_; }
  // Runs after every sequencer tick, inside the music clock interrupt.
  void SetTickObserver(std::function<void()> observer) { observer_ = std::move(observer); }

 protected:
  MusicPlayer(platform::MachineInterface& machine, PlayerPath path);

  virtual Sequencer& mutable_sequencer() = 0;
  virtual void OnClockInterrupt() = 0;
  // The card reset the GUS load does between storing the patterns and placing samples.
  virtual void AfterPatternsStored() {}

  // Init's settings that both players take alike: clock source, first order, restart
  // position and flags. Returns the call that sets the configured volumes.
  PlayerCall TakeSettings(const SoundConfig& config);
  // The load after each player's own preparations: the patterns, then the samples placed
  // by the player; the module counts as loaded only when both succeed.
  PlayerResult LoadModule(std::span<const std::uint8_t> image);
  // Puts the sample data that starts at `at` in the image where the player's output reads it.
  virtual bool PlaceSamples(std::span<const std::uint8_t> image, std::uint32_t at) = 0;
  // The get-position and sync-query results, the same on both paths.
  PlayerResult PositionResult() const;
  PlayerResult SyncResult() const;

  // Load steps 1 to 6 of both paths: blocks from DOS, header, columns, buffer freed, store
  // shrunk. On failure records the reason and returns nullopt-like header with an error.
  ModuleHeader LoadPatterns(std::span<const std::uint8_t> image);
  void ReleaseColumnBlocks();
  // Forgets the module and resets the song and channel state (the free entries).
  void ClearModule();
  bool Fail(LoadError error, int sample = 0);
  void InstallClock();
  void RemoveClock();
  void TickAndObserve();

  platform::MachineInterface& machine_;
  PlayerPath path_;
  LoadedModule module_;
  MusicClock clock_;
  std::uint8_t clockSource_ = 0;
  std::uint8_t firstOrder_ = 0;
  std::uint8_t flags_ = 0;
  std::uint16_t patternBuffer_ = 0;  // DOS segment while a load runs (or a failed one left it)
  LoadError loadError_ = LoadError::kNone;
  int loadErrorSample_ = 0;
  std::function<void()> observer_;
};

}  // namespace tidemark::music
