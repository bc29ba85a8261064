/*
 * Plays a music module on a sound card reached through I/O ports. Callers come in through Enter,
 * which picks a method from kEntries by slot number. Init must come first, as it sets the port and
 * volumes the other entries work with; Load then copies the samples into card memory, and Start
 * sets the clock going. From there OnClockInterrupt drives the playing: it runs the ticks and,
 * between them, two passes over the voice records in sequencer_, timed by voicePhase_.
 */
#include "player/gus_player.h"

#include "dosapi/calls.h"

namespace tidemark::player {
namespace {

constexpr std::uint16_t kRegisterSelect = 0x103;
constexpr std::uint16_t kDataLow = 0x104;
constexpr std::uint16_t kDataHigh = 0x105;
constexpr std::uint16_t kCardMemoryData = 0x107;
constexpr std::uint32_t kCardMemoryBytes = 1u << 20;

// Adding 1 lets a full master of 255 leave the volume as it is (256 * 200 >> 8 = 200), while 127
// halves 200 to 100 and 0 gives silence.
std::uint8_t Scale(std::uint8_t master, std::uint8_t volume) {
  return static_cast<std::uint8_t>(((master + 1) * volume) >> 8);
}

}  // namespace

// The index is the slot number callers pass, so the order is part of the interface.
const std::array<GusPlayer::Entry, GusPlayer::kSlotCount> GusPlayer::kEntries = {
    &GusPlayer::Dispatch,    &GusPlayer::Init,        &GusPlayer::Load,
    &GusPlayer::Start,       &GusPlayer::Stop,        &GusPlayer::Free,
    &GusPlayer::GetVolumes,  &GusPlayer::SetVolumes,  &GusPlayer::SetRestart,
    &GusPlayer::SetPosition, &GusPlayer::GetPosition, &GusPlayer::GetFlags,
    &GusPlayer::SetFlags,    &GusPlayer::SilenceCard, &GusPlayer::ResetCardEntry,
    &GusPlayer::SyncQuery,
};

GusPlayer::GusPlayer(platform::MachineInterface& machine) : MusicPlayer(machine, PlayerPath::kGus) {}

PlayerResult GusPlayer::Enter(int slot, const PlayerCall& call) {
  if (slot < 0 || slot >= kSlotCount) return {false, {}};
  return (this->*kEntries[slot])(call);
}

// Slot 0: the function number in values[0] selects another entry; the result's first
// value is 1 for success and 0 for failure. Nothing in this system calls it.
PlayerResult GusPlayer::Dispatch(const PlayerCall& call) {
  const int slot = call.values[0];
  // Its own slot is refused, or it would call itself without end.
  if (slot == kDispatch || slot >= kSlotCount) return {false, {0}};
  PlayerResult r = Enter(slot, call);
  r.values[2] = r.values[1];
  r.values[1] = r.values[0];
  r.values[0] = r.ok ? 1 : 0;
  return r;
}

PlayerResult GusPlayer::Init(const PlayerCall& call) {
  if (call.signature != interfaceSignature || call.config == nullptr) return {false, {}};
  const SoundConfig& c = *call.config;
  port_ = c.basePort;
  clockSource_ = c.clockSource & 1;
  firstOrder_ = c.firstOrder & 0x7F;
  module_.restartPosition = c.restartPosition;
  flags_ = c.flags & 3;
  PlayerCall volumes;
  volumes.values = {c.masterVolume, c.musicVolume, c.effectsVolume};
  // Set through SetVolumes, so the scaled volumes are worked out as well.
  return SetVolumes(volumes);
}

PlayerResult GusPlayer::Load(const PlayerCall& call) {
  const ModuleHeader h = LoadPatterns(call.image);
  if (h.error != LoadError::kNone) return {false, {}};
  if (!PlaceSamples(call.image, h.sampleDataAt)) return {false, {}};
  module_.loaded = true;
  return {};
}

bool GusPlayer::PlaceSamples(std::span<const std::uint8_t> image, std::uint32_t at) {
  // Addresses first, so a module that does not fit writes nothing to the card.
  std::uint32_t address = 0;
  std::array<std::uint32_t, kSampleCount + 1> placed{};
  for (int s = 1; s <= kSampleCount; ++s) {
    const std::uint16_t length = module_.samples[s].length;
    if (length == 0) continue;
    // Each sample starts on a 32-byte boundary: with lengths 100 and 50 the first takes 0 to 100
    // with its extra byte, and the second goes to 128 and ends at 178.
    address = (address + 31) & ~31u;
    placed[s] = address;
    address += length + 1u;  // the sample and one copy of its last byte
  }
  if (address > kCardMemoryBytes) return Fail(LoadError::kCardMemoryFull);
  for (int s = 1; s <= kSampleCount; ++s) {
    SampleInfo& info = module_.samples[s];
    if (info.length == 0) continue;
    info.cardAddress = placed[s];
    // In the image the samples follow each other without padding, so this offset grows by the bare
    // length and not with the card address.
    const auto bytes = image.subspan(at, info.length);
    WriteCardMemory(placed[s], bytes);
    WriteCardMemory(placed[s] + info.length, bytes.last(1));
    at += info.length;
  }
  return true;
}

void GusPlayer::WriteRegister8(std::uint8_t reg, std::uint8_t value) {
  machine_.Out(static_cast<std::uint16_t>(port_ + kRegisterSelect), reg);
  machine_.Out(static_cast<std::uint16_t>(port_ + kDataHigh), value);
}

void GusPlayer::WriteRegister16(std::uint8_t reg, std::uint16_t value) {
  machine_.Out(static_cast<std::uint16_t>(port_ + kRegisterSelect), reg);
  machine_.Out(static_cast<std::uint16_t>(port_ + kDataLow), static_cast<std::uint8_t>(value));
  machine_.Out(static_cast<std::uint16_t>(port_ + kDataHigh),
               static_cast<std::uint8_t>(value >> 8));
}

// Byte by byte through the card's memory address registers; interrupts are off around
// each pair so no voice pass changes the register selection in the middle of a write.
void GusPlayer::WriteCardMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 2 == 0) machine_.Cli();
    // The address is set anew for each byte: 0x12345 goes out as 0x2345 in register 0x43 and 0x01
    // in 0x44.
    WriteRegister16(0x43, static_cast<std::uint16_t>(address));
    WriteRegister8(0x44, static_cast<std::uint8_t>(address >> 16));
    machine_.Out(static_cast<std::uint16_t>(port_ + kCardMemoryData), bytes[i]);
    ++address;
    // The last byte of an odd length has no partner, so it needs its own Sti: three bytes give Cli
    // before 0 and 2, Sti after 1 and 2.
    if (i % 2 == 1 || i + 1 == bytes.size()) machine_.Sti();
  }
}

// After a failed load the clock runs all the same and the sequencer plays nothing.
PlayerResult GusPlayer::Start(const PlayerCall&) {
  sequencer_.Start(firstOrder_);
  voicePhase_ = 20;  // no pass before the first tick
  OutputOn();
  // Comes last, because the interrupt uses the sequencer and the phase set above.
  InstallClock();
  return {};
}

PlayerResult GusPlayer::Stop(const PlayerCall&) {
  // The clock goes first, so no later interrupt can sound a voice again after the silence.
  RemoveClock();
  Silence();
  return {};
}

PlayerResult GusPlayer::Free(const PlayerCall&) {
  ResetCard();
  ReleaseColumnBlocks();
  const std::uint8_t restart = module_.restartPosition;
  ClearModule();
  module_.restartPosition = restart;  // a setting of init, not of the module
  return {};
}

PlayerResult GusPlayer::GetVolumes(const PlayerCall&) {
  return {true, {masterVolume_, musicVolume_, effectsVolume_}};
}

PlayerResult GusPlayer::SetVolumes(const PlayerCall& call) {
  masterVolume_ = call.values[0];
  musicVolume_ = call.values[1];
  effectsVolume_ = call.values[2];
  musicScale_ = Scale(masterVolume_, musicVolume_);
  effectsScale_ = Scale(masterVolume_, effectsVolume_);
  return {};
}

PlayerResult GusPlayer::SetRestart(const PlayerCall& call) {
  module_.restartPosition = call.values[0];
  return {};
}

PlayerResult GusPlayer::SetPosition(const PlayerCall& call) {
  sequencer_.SetPosition(call.values[0]);
  return {};
}

PlayerResult GusPlayer::GetPosition(const PlayerCall&) {
  const SongPosition p = sequencer_.Position();
  return {true, {p.order, p.row}};
}

PlayerResult GusPlayer::GetFlags(const PlayerCall&) {
  return {true, {flags_}};
}

PlayerResult GusPlayer::SetFlags(const PlayerCall& call) {
  flags_ = call.values[0] & 3;
  return {};
}

PlayerResult GusPlayer::SilenceCard(const PlayerCall&) {
  Silence();
  return {};
}

PlayerResult GusPlayer::ResetCardEntry(const PlayerCall&) {
  ResetCard();
  return {};
}

PlayerResult GusPlayer::SyncQuery(const PlayerCall&) {
  return {true, {sequencer_.song.SyncCount, sequencer_.song.SyncValue}};
}

// voicePhase_ counts interrupts since the last tick. A tick wins over a pass and restarts the
// count, so the passes run 3 and 6 interrupts after it if no new tick comes sooner.
void GusPlayer::OnClockInterrupt() {
  ++voicePhase_;
  if (clock_.Advance()) {
    voicePhase_ = 0;
    TickAndObserve();
  } else if (voicePhase_ == 3) {
    RampDownPass();
  } else if (voicePhase_ == 6) {
    StartPass();
  }
}

void GusPlayer::RampDownPass() {
  if (sequencer_.song.ended) {
    sequencer_.song.orderPosition = 0;
    for (GusChannelState& ch : sequencer_.channels) {
      ch.volume = 0;
      ch.voice.previousVolume = 0;
      ch.period = 0;
      ch.voice.frequency = 0;
    }
  }
  for (int c = 0; c < sequencer_.channelCount(); ++c) {
    GusChannelState& ch = sequencer_.channels[c];
    const VoiceRecord& v = ch.voice;
    // Giving the same sample again is no restart: 5 after 5 keeps previousVolume, 6 after 5 clears
    // it. A start offset counts even without a trigger.
    const bool restarts =
        v.trigger == TriggerKind::kNewNote ||
        (v.trigger == TriggerKind::kSampleGiven && ch.sampleNumber != ch.previousSampleNumber) ||
        (v.trigger == TriggerKind::kNone && v.startOffset != 0);
    // The fade to silence itself is the output stage's.
    if (restarts) ch.voice.previousVolume = 0;
  }
}

void GusPlayer::StartPass() {
  for (int c = 0; c < sequencer_.channelCount(); ++c) {
    VoiceRecord& v = sequencer_.channels[c].voice;
    v.pan = v.wantedPan;
    // Used up here, after RampDownPass has read them, so one note does not count as a restart
    // twice.
    v.trigger = TriggerKind::kNone;
    v.startOffset = 0;
  }
  // With 4 channels the phase becomes 16, past 3 and 6, so neither pass runs again before the next
  // tick sets it to 0.
  voicePhase_ = static_cast<std::uint16_t>(1u << sequencer_.channelCount());
}

}  // namespace tidemark::player
