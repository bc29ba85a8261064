/*
 * Plays a module on the SB path through a table of entries and a clock interrupt. Init stores the
 * settings, Load fills the DOS blocks, and Start primes the player, after which OnClockInterrupt
 * drives TickWork: one sequencer tick, then one mixing run. The entries and the interrupt share
 * state_, which decides whether a tick is taken, skipped or only mixed. The calls belong in the
 * order init, load, start, stop, free.
 */
#include "player/sb_player.h"

#include <cstring>

#include "dosapi/calls.h"

namespace tidemark::player {

// An entry's place in this array is the slot number callers pass, so reordering it changes what
// each slot does.
const std::array<SbPlayer::Entry, SbPlayer::kSlotCount> SbPlayer::kEntries = {
    &SbPlayer::Init,        &SbPlayer::Load,          &SbPlayer::Start,
    &SbPlayer::Stop,        &SbPlayer::Free,          &SbPlayer::SetVolumes,
    &SbPlayer::GetPosition, &SbPlayer::HaltCardEntry, &SbPlayer::ResetCardEntry,
    &SbPlayer::SyncQuery,
};

SbPlayer::SbPlayer(platform::MachineInterface& machine) : MusicPlayer(machine, PlayerPath::kSb) {}

PlayerResult SbPlayer::Enter(int slot, const PlayerCall& call) {
  if (slot < 0 || slot >= kSlotCount) return {false, {}};
  return (this->*kEntries[slot])(call);
}

PlayerResult SbPlayer::Init(const PlayerCall& call) {
  // Tested before any field is written, so a refused call leaves the earlier settings in force.
  if (call.signature != interfaceSignature || call.config == nullptr) return {false, {}};
  const SoundConfig& c = *call.config;
  port_ = c.basePort;
  dmaChannel_ = c.dmaChannel & 7;
  irqLine_ = c.irqLine & 0x0F;
  rate_ = c.outputRate;
  stereo_ = (c.card & 1) != 0;
  clockSource_ = c.clockSource & 1;
  firstOrder_ = c.firstOrder & 0x7F;
  module_.restartPosition = c.restartPosition;
  flags_ = c.flags & 3;
  PlayerCall volumes;
  volumes.values = {c.masterVolume, c.musicVolume, c.effectsVolume};
  return SetVolumes(volumes);
}

PlayerResult SbPlayer::Load(const PlayerCall& call) {
  const auto mix = dosapi::Allocate(machine_, kMixBlockParagraphs);
  if (!mix) {
    Fail(LoadError::kOutOfMemory);
    return {false, {}};
  }
  // Kept at once, so that Free can return the block if a later step fails. Free must also come
  // before another Load, since new segments overwrite the old ones.
  mixBlock_ = *mix;
  const ModuleHeader h = LoadPatterns(call.image);
  if (h.error != LoadError::kNone) return {false, {}};
  if (!LoadSamples(call.image, h.sampleDataAt)) return {false, {}};
  module_.loaded = true;
  return {};
}

bool SbPlayer::LoadSamples(std::span<const std::uint8_t> image, std::uint32_t at) {
  std::array<std::uint32_t, kSampleCount + 1> offset{};  // paragraphs into the block
  std::uint32_t paragraphs = 0;
  for (int s = 1; s <= kSampleCount; ++s) {
    offset[s] = paragraphs;
    const std::uint16_t length = module_.samples[s].length;
    // Each sample starts on a paragraph and has at least one spare byte behind it: 15 bytes take
    // one paragraph, 16 take two, 100 take seven.
    if (length != 0) paragraphs += length / 16u + 1;
  }
  // DOS takes a 16-bit paragraph count; without this test a sum of 65536 would be cast to 0.
  if (paragraphs > 0xFFFF) return Fail(LoadError::kOutOfMemory);
  if (paragraphs != 0) {  // a module without sample data needs no block
    const auto block = dosapi::Allocate(machine_, static_cast<std::uint16_t>(paragraphs));
    if (!block) return Fail(LoadError::kOutOfMemory);
    sampleBlock_ = *block;
  }
  for (int s = 1; s <= kSampleCount; ++s) {
    SampleInfo& info = module_.samples[s];
    // Segment 0x3000 with offset 7 gives linear address 0x30070.
    info.data = (std::uint32_t{sampleBlock_} + offset[s]) << 4;
    // The loop's end is already limited to the sample, so the mixer reads nothing past it;
    // whether the sample loops stays the header's. What is left of a loop starting at the
    // sample's last byte or beyond cannot be played (the mixer would wrap for ever) and is
    // dropped.
    if (info.loopEnd < info.loopStart + 2u) info.loopStart = info.loopLength = info.loopEnd = 0;
    if (info.length == 0) continue;
    std::memcpy(machine_.memory().Pointer(info.data, info.length), image.data() + at, info.length);
    // The image holds the samples back to back without the padding used in memory, so this moves
    // by the bare length.
    at += info.length;
  }
  return true;
}

PlayerResult SbPlayer::Start(const PlayerCall&) {
  // While stopped, OnClockInterrupt returns at once, so the clock can be installed before the
  // prefill without its ticks mixing with the three made here.
  state_ = PlayerState::kStopped;
  if (!ResetCard() || !module_.loaded) return {false, {}};
  InstallClock();
  sequencer_.SetStepNumerator(StepNumeratorFor(rate_));
  sequencer_.Start(firstOrder_);
  // Prefill: three ticks and runs before the card starts.
  for (int i = 0; i < 3; ++i) {
    TickAndObserve();
    MixRun();
  }
  // From here interrupts get through. The next due tick starts the card output in MixRun, unless
  // the song has ended by then.
  state_ = PlayerState::kPrimed;
  return {};
}

PlayerResult SbPlayer::Stop(const PlayerCall&) {
  // Set first, so an interrupt during the reset does no work.
  state_ = PlayerState::kStopped;
  ResetCard();
  RemoveClock();
  return {};
}

// This does not touch the clock or the card, so a playing module needs Stop first. Zeroed segments
// keep a second call from freeing a block twice.
PlayerResult SbPlayer::Free(const PlayerCall&) {
  if (sampleBlock_ != 0) dosapi::Free(machine_, sampleBlock_);
  sampleBlock_ = 0;
  ReleaseColumnBlocks();
  if (mixBlock_ != 0) dosapi::Free(machine_, mixBlock_);
  mixBlock_ = 0;
  ClearModule();
  return {};
}

PlayerResult SbPlayer::SetVolumes(const PlayerCall& call) {
  // The + 1 lets a master volume of 255 pass the music volume unchanged; master 127 with music 200
  // gives 128 * 200 / 256 = 100.
  mixVolume_ = static_cast<std::uint8_t>(((call.values[0] + 1) * call.values[1]) >> 8);
  return {};
}

PlayerResult SbPlayer::GetPosition(const PlayerCall&) {
  const SongPosition p = sequencer_.Position();
  return {true, {p.order, p.row}};
}

PlayerResult SbPlayer::HaltCardEntry(const PlayerCall&) {
  HaltCard();
  return {};
}

PlayerResult SbPlayer::ResetCardEntry(const PlayerCall&) {
  return {ResetCard(), {}};
}

PlayerResult SbPlayer::SyncQuery(const PlayerCall&) {
  return {true, {sequencer_.song.SyncCount, sequencer_.song.SyncValue}};
}

void SbPlayer::OnClockInterrupt() {
  if (state_ == PlayerState::kStopped) return;
  // Advance runs before the busy test, so the clock keeps time even when a tick is dropped.
  if (!clock_.Advance()) return;
  if (busy_) return;  // a tick due while the last one still runs is dropped
  busy_ = true;
  TickWork();
  busy_ = false;
}

void SbPlayer::TickWork() {
  if (state_ != PlayerState::kPaused && state_ != PlayerState::kEnded) TickAndObserve();
  // A paused player keeps its state here, so the end of the song shows only after the pause.
  if (sequencer_.song.ended && state_ != PlayerState::kPaused) state_ = PlayerState::kEnded;
  MixRun();
  // Read after the tick and the mixing, so a pause takes hold on the next tick. Likewise, the tick
  // that finds the bit cleared still skips the sequencer, and the one after it plays on.
  if (flags_ & 2) {
    state_ = PlayerState::kPaused;
  } else if (state_ == PlayerState::kPaused) {
    state_ = PlayerState::kPlaying;
  }
}

void SbPlayer::MixRun() {
  // The comparison relies on the order of PlayerState: kEnded and the states after it take the
  // sample from each channel.
  if (state_ >= PlayerState::kEnded) {
    for (SbChannelState& ch : sequencer_.channels) ch.mix.sample = 0;
  }
  // The rendering into the ring is the output stage's.
  if (state_ == PlayerState::kPrimed) {
    // Leaving kPrimed here makes the card output start once for each Start.
    state_ = PlayerState::kPlaying;
    StartCardOutput();
  }
}

}  // namespace tidemark::player
