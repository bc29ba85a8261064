#include "music/sb/sb_player.h"

#include <cstring>

#include "dosapi/calls.h"

namespace tidemark::music {

const std::array<SbPlayer::Entry, SbPlayer::kSlotCount> SbPlayer::kEntries = {
    &SbPlayer::Init,        &SbPlayer::Load,          &SbPlayer::Start,
    &SbPlayer::Stop,        &SbPlayer::Free,          &SbPlayer::SetVolumes,
    &SbPlayer::GetPosition, &SbPlayer::HaltCardEntry, &SbPlayer::ResetCardEntry,
    &SbPlayer::SyncQuery,
};

SbPlayer::SbPlayer(platform::MachineInterface& machine)
    : MusicPlayer(machine, PlayerPath::kSb), card_(machine), mixer_(machine.memory()) {}

PlayerResult SbPlayer::Enter(int slot, const PlayerCall& call) {
  if (slot < 0 || slot >= kSlotCount) return {false, {}};
  return (this->*kEntries[slot])(call);
}

PlayerResult SbPlayer::Init(const PlayerCall& call) {
  if (call.signature != interfaceSignature || call.config == nullptr) return {false, {}};
  const SoundConfig& c = *call.config;
  card_.settings = {
      .port = c.basePort,
      // Kept: the setting AND 7, as the original takes it, so 8 and 9 play on 0 and 1.
      .dmaChannel = static_cast<std::uint8_t>(c.dmaChannel & 7),
      .irqLine = static_cast<std::uint8_t>(c.irqLine & 0x0F),
      .rate = c.outputRate,
      .stereo = (c.card & 1) != 0,
  };
  return SetVolumes(TakeSettings(c));
}

PlayerResult SbPlayer::Load(const PlayerCall& call) {
  const auto mix = dosapi::Allocate(machine_, music::kMixBlockParagraphs);
  if (!mix) {
    Fail(LoadError::kOutOfMemory);
    return {false, {}};
  }
  mixBlock_ = *mix;
  mixer_.Place(mixBlock_);
  return LoadModule(call.image);
}

bool SbPlayer::PlaceSamples(std::span<const std::uint8_t> image, std::uint32_t at) {
  std::array<std::uint32_t, kSampleCount + 1> offset{};  // paragraphs into the block
  std::uint32_t paragraphs = 0;
  for (int s = 1; s <= kSampleCount; ++s) {
    offset[s] = paragraphs;
    const std::uint16_t length = module_.samples[s].length;
    if (length != 0) paragraphs += length / 16u + 1;
  }
  if (paragraphs > 0xFFFF) return Fail(LoadError::kOutOfMemory);
  if (paragraphs != 0) {  // a module without sample data needs no block
    const auto block = dosapi::Allocate(machine_, static_cast<std::uint16_t>(paragraphs));
    if (!block) return Fail(LoadError::kOutOfMemory);
    sampleBlock_ = *block;
  }
  for (int s = 1; s <= kSampleCount; ++s) {
    SampleInfo& info = module_.samples[s];
    info.data = (std::uint32_t{sampleBlock_} + offset[s]) << 4;
    // The loop's end is already limited to the sample, so the mixer reads nothing past it;
    // whether the sample loops stays the header's. What is left of a loop starting at the
    // sample's last byte or beyond cannot be played (the mixer would wrap for ever) and is
    // dropped.
    if (info.loopEnd < info.loopStart + 2u) info.loopStart = info.loopLength = info.loopEnd = 0;
    if (info.length == 0) continue;
    std::memcpy(machine_.memory().Pointer(info.data, info.length), image.data() + at, info.length);
    at += info.length;
  }
  return true;
}

bool SbPlayer::Playable() const {
  const music::OutputRing ring = music::OutputRing::For(card_.settings.rate, card_.settings.stereo);
  return card_.settings.dmaChannel < 4 && ring.RingSize > ring.Lead &&
         ring.RingSize <= music::kRingRegionBytes;
}

PlayerResult SbPlayer::Start(const PlayerCall&) {
  state_ = PlayerState::kStopped;
  // Settings the card or the ring cannot serve (a second-controller DMA channel, a rate
  // whose ring would pass the 8 KB region) fail before anything is touched.
  if (!module_.loaded || mixBlock_ == 0 || !Playable()) return {false, {}};
  if (!card_.ResetCard()) return {false, {}};
  mixer_.BuildVolumeTable();
  ToggleHooks();
  sequencer_.SetStepNumerator(StepNumeratorFor(card_.settings.rate));
  mixer_.Start(card_.settings.rate, card_.stereo());
  sequencer_.Start(firstOrder_);
  // Prefill: three ticks and runs of BaseChunk bytes before the card starts.
  for (int i = 0; i < 3; ++i) {
    TickAndObserve();
    MixRun();
  }
  card_.ProgramRate();
  card_.ProgramDma(mixer_.ringStart(), mixer_.ring().RingSize);
  state_ = PlayerState::kPrimed;
  return {};
}

// The music clock and the card interrupt change together, with interrupts disabled; the
// clock's toggle ends with the end-of-interrupt to both controllers.
void SbPlayer::ToggleHooks() {
  machine_.Cli();
  card_.ToggleHook();
  clock_.Toggle();
  machine_.Sti();
}

PlayerResult SbPlayer::Stop(const PlayerCall&) {
  state_ = PlayerState::kStopped;
  card_.ResetCard();
  if (clock_.installed()) ToggleHooks();
  return {};
}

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
  mixVolume_ = static_cast<std::uint8_t>(((call.values[0] + 1) * call.values[1]) >> 8);
  return {};
}

PlayerResult SbPlayer::GetPosition(const PlayerCall&) {
  return PositionResult();
}

PlayerResult SbPlayer::HaltCardEntry(const PlayerCall&) {
  card_.HaltCard();
  return {};
}

PlayerResult SbPlayer::ResetCardEntry(const PlayerCall&) {
  return {card_.ResetCard(), {}};
}

PlayerResult SbPlayer::SyncQuery(const PlayerCall&) {
  return SyncResult();
}

void SbPlayer::OnClockInterrupt() {
  if (state_ == PlayerState::kStopped) return;
  if (!clock_.Advance()) return;
  if (busy_) return;  // a tick due while the last one still runs is dropped
  busy_ = true;
  TickWork();
  busy_ = false;
}

// Kept: in Paused and Ended the tick work runs no sequencer tick but still mixes, the
// reading of the original's tick routine this player follows.
void SbPlayer::TickWork() {
  if (state_ != PlayerState::kPaused && state_ != PlayerState::kEnded) TickAndObserve();
  if (sequencer_.song.ended && state_ != PlayerState::kPaused) state_ = PlayerState::kEnded;
  MixRun();
  if (flags_ & 2) {
    state_ = PlayerState::kPaused;
  } else if (state_ == PlayerState::kPaused) {
    state_ = PlayerState::kPlaying;
  }
}

void SbPlayer::MixRun() {
  std::array<music::MixChannel, kMaxChannels> mix;
  const int n = sequencer_.channelCount();
  for (int c = 0; c < n; ++c) mix[c] = sequencer_.channels[c].mix;
  mixer_.MixRun(state_, std::span(mix.data(), n), mixVolume_, card_);
  for (int c = 0; c < n; ++c) sequencer_.channels[c].mix = mix[c];
}

}  // namespace tidemark::music
