/*
 * Loads a module into DOS memory and ties its playback to the music clock. LoadModule first has
 * LoadPatterns build the column store and fill in the module record, then hands the samples to the
 * player's own PlaceSamples. Failures are recorded through Fail, and blocks already obtained stay
 * recorded until ReleaseColumnBlocks frees them. The clock helpers check the installed state,
 * because a bare toggle would undo itself when repeated.
 */
#include "music/core/music_player.h"

#include "dosapi/calls.h"

namespace tidemark::music {
namespace {

constexpr std::uint16_t kStoreParagraphs = kColumnStoreBytes / 16;
constexpr std::uint16_t kPatternBufferParagraphs = kMaxChannels * kColumnBytes / 16;

}  // namespace

MusicPlayer::MusicPlayer(platform::MachineInterface& machine, PlayerPath path)
    : machine_(machine),
      path_(path),
      clock_(machine, path == PlayerPath::kSb, [this] { OnClockInterrupt(); }) {}

MusicPlayer::~MusicPlayer() {
  // The vector must not keep pointing at a handler that is gone.
  RemoveClock();
}

bool MusicPlayer::Fail(LoadError error, int sample) {
  loadError_ = error;
  loadErrorSample_ = sample;
  return false;
}

PlayerCall MusicPlayer::TakeSettings(const SoundConfig& config) {
  clockSource_ = config.clockSource & 1;
  // Seven bits keep the order within 0..127, the range of the order table.
  firstOrder_ = config.firstOrder & 0x7F;
  // A successful LoadPatterns replaces this with the module's own restart byte.
  module_.restartPosition = config.restartPosition;
  flags_ = config.flags & 3;
  PlayerCall volumes;
  volumes.values = {config.masterVolume, config.musicVolume, config.effectsVolume};
  return volumes;
}

PlayerResult MusicPlayer::LoadModule(std::span<const std::uint8_t> image) {
  const ModuleHeader h = LoadPatterns(image);
  if (h.error != LoadError::kNone) return {false, {}};
  if (!PlaceSamples(image, h.sampleDataAt)) return {false, {}};
  // Set last, since the sequencer's Tick does nothing until a module counts as loaded.
  module_.loaded = true;
  return {};
}

PlayerResult MusicPlayer::PositionResult() const {
  const SongPosition p = sequencer().Position();
  return {true, {p.order, p.row}};
}

PlayerResult MusicPlayer::SyncResult() const {
  return {true, {sequencer().song.SyncCount, sequencer().song.SyncValue}};
}

ModuleHeader MusicPlayer::LoadPatterns(std::span<const std::uint8_t> image) {
  ModuleHeader h;
  loadError_ = LoadError::kNone;
  loadErrorSample_ = 0;
  const auto store = dosapi::Allocate(machine_, kStoreParagraphs);
  // Each segment is recorded as soon as it is obtained, so a later failure still leaves it for
  // ReleaseColumnBlocks.
  if (store) module_.store.segment = *store;
  const auto buffer = dosapi::Allocate(machine_, kPatternBufferParagraphs);
  if (buffer) patternBuffer_ = *buffer;
  if (!store || !buffer) {
    h.error = LoadError::kOutOfMemory;
    Fail(h.error);
    return h;
  }
  h = ParseModuleHeader(image, path_);
  if (h.error != LoadError::kNone) {
    Fail(h.error, h.errorSample);
    return h;
  }
  // A real-mode segment times 16 is its linear address.
  const std::uint32_t store_at = std::uint32_t{module_.store.segment} << 4;
  module_.store.bytes = machine_.memory().Pointer(store_at, kColumnStoreBytes);
  const auto buffer_bytes =
      machine_.memory().Bytes(std::uint32_t{patternBuffer_} << 4, kPatternBufferParagraphs * 16);
  int columns = 0;
  h.error = BuildColumns(image, h, path_, buffer_bytes,
                         machine_.memory().Bytes(store_at, kColumnStoreBytes), module_.orderColumns,
                         columns);
  if (h.error != LoadError::kNone) {
    Fail(h.error);
    return h;
  }
  dosapi::Free(machine_, patternBuffer_);
  patternBuffer_ = 0;
  AfterPatternsStored();
  // Each distinct column takes 16 paragraphs, so 40 columns shrink the store from 4,096 paragraphs
  // to 640.
  dosapi::Resize(machine_, module_.store.segment,
                 static_cast<std::uint16_t>(columns * kColumnBytes / 16));
  module_.store.columns = columns;
  module_.channelCount = h.channels;
  module_.songLength = h.songLength;
  module_.restartPosition = h.restartPosition;
  module_.samples = h.samples;
  return h;
}

void MusicPlayer::ReleaseColumnBlocks() {
  if (patternBuffer_ != 0) dosapi::Free(machine_, patternBuffer_);
  if (module_.store.segment != 0) dosapi::Free(machine_, module_.store.segment);
  patternBuffer_ = 0;
  module_.store = ColumnStore{};
}

// Release the column blocks before this: resetting the record also forgets the store's segment,
// which is needed to free it.
void MusicPlayer::ClearModule() {
  module_ = LoadedModule{};
  mutable_sequencer().Clear();
  clock_.ResetPhase();
}

void MusicPlayer::InstallClock() {
  if (!clock_.installed()) clock_.Toggle();
}

void MusicPlayer::RemoveClock() {
  if (clock_.installed()) clock_.Toggle();
}

void MusicPlayer::TickAndObserve() {
  mutable_sequencer().Tick();
  // The observer is optional, and calling an empty std::function would throw.
  if (observer_) observer_();
}

}  // namespace tidemark::music
