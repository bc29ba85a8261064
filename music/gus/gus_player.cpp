/*
 * Serves the numbered entry calls and, once started, runs the music from the clock interrupt. Load
 * hands the image to the base class, and PlaceSamples copies the samples into card memory and
 * records their addresses. On a tick the sequencer updates the channels' voice records; two later
 * interrupts of the same tick carry those records to the card, first fading, then setting up and
 * starting voices. The voice phase counts the interrupts since the tick and decides which pass is
 * due.
 */
#include "music/gus/gus_player.h"

#include "dosapi/calls.h"

namespace tidemark::music {
namespace {

constexpr std::uint32_t kCardMemoryBytes = 1u << 20;
constexpr std::uint8_t kMuteFlag = 0x02;
// Reads of the mix control port between the steps of a voice restart.
constexpr int kVoiceDelay = 6;

// Adding 1 to master makes 255 mean unchanged: 255 and 255 give 255, 127 and 200 give 100, and
// master 0 gives 0.
std::uint8_t Scale(std::uint8_t master, std::uint8_t volume) {
  return static_cast<std::uint8_t>(((master + 1) * volume) >> 8);
}

}  // namespace

// Enter indexes this table by slot number, so its order must match the Slot enum.
const std::array<GusPlayer::Entry, GusPlayer::kSlotCount> GusPlayer::kEntries = {
    &GusPlayer::Dispatch,    &GusPlayer::Init,        &GusPlayer::Load,
    &GusPlayer::Start,       &GusPlayer::Stop,        &GusPlayer::Free,
    &GusPlayer::GetVolumes,  &GusPlayer::SetVolumes,  &GusPlayer::SetRestart,
    &GusPlayer::SetPosition, &GusPlayer::GetPosition, &GusPlayer::GetFlags,
    &GusPlayer::SetFlags,    &GusPlayer::SilenceCard, &GusPlayer::ResetCardEntry,
    &GusPlayer::SyncQuery,
};

GusPlayer::GusPlayer(platform::MachineInterface& machine)
    : MusicPlayer(machine, PlayerPath::kGus), card_(machine) {}

PlayerResult GusPlayer::Enter(int slot, const PlayerCall& call) {
  if (slot < 0 || slot >= kSlotCount) return {false, {}};
  return (this->*kEntries[slot])(call);
}

// Slot 0: the function number in values[0] selects another entry; the result's first
// value is 1 for success and 0 for failure. Nothing in this system calls it.
PlayerResult GusPlayer::Dispatch(const PlayerCall& call) {
  const int slot = call.values[0];
  // Slot 0 is refused because it would call itself without end.
  if (slot == kDispatch || slot >= kSlotCount) return {false, {0}};
  PlayerResult r = Enter(slot, call);
  // Values move up from the back, so each is copied before it is overwritten. GetFlags comes back
  // as 1, then the flags.
  r.values[2] = r.values[1];
  r.values[1] = r.values[0];
  r.values[0] = r.ok ? 1 : 0;
  return r;
}

PlayerResult GusPlayer::Init(const PlayerCall& call) {
  // A refused call leaves the port and the volumes as they were.
  if (call.signature != interfaceSignature || call.config == nullptr) return {false, {}};
  const SoundConfig& c = *call.config;
  port_ = c.basePort;
  card_.SetPort(port_);
  return SetVolumes(TakeSettings(c));
}

PlayerResult GusPlayer::Load(const PlayerCall& call) {
  return LoadModule(call.image);
}

// The samples lie one after another in the image from `at` on, in sample order, and the image must
// hold them all. Empty samples take no card memory and keep their old address.
bool GusPlayer::PlaceSamples(std::span<const std::uint8_t> image, std::uint32_t at) {
  // Addresses first, so a module that does not fit writes nothing to the card.
  std::uint32_t address = 0;
  std::array<std::uint32_t, kSampleCount + 1> placed{};
  for (int s = 1; s <= kSampleCount; ++s) {
    const std::uint16_t length = module_.samples[s].length;
    if (length == 0) continue;
    // Each sample starts on a multiple of 32: after a 100-byte sample at 0, which takes 101 bytes
    // with its copy, the next starts at 128.
    address = (address + 31) & ~31u;
    placed[s] = address;
    address += length + 1u;  // the sample and one copy of its last byte
  }
  if (address > kCardMemoryBytes) return Fail(LoadError::kCardMemoryFull);
  for (int s = 1; s <= kSampleCount; ++s) {
    SampleInfo& info = module_.samples[s];
    if (info.length == 0) continue;
    info.cardAddress = placed[s];
    const auto bytes = image.subspan(at, info.length);
    card_.WriteMemory(placed[s], bytes);
    // For a sample without a loop, the voice's end address is start plus length, which is this
    // copy.
    card_.WriteMemory(placed[s] + info.length, bytes.last(1));
    at += info.length;
  }
  return true;
}

// After a failed load the clock runs all the same and the sequencer plays nothing.
PlayerResult GusPlayer::Start(const PlayerCall&) {
  // The sequencer and the phase are set before the clock is installed, since the interrupt uses
  // both.
  sequencer_.Start(firstOrder_);
  voicePhase_ = 20;  // no pass before the first tick
  OutputOn();
  InstallClock();
  return {};
}

PlayerResult GusPlayer::Stop(const PlayerCall&) {
  // The clock goes first; otherwise an interrupt could start voices again after the silence.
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

// The passes read the music scale at every tick, so a change reaches sounding voices without a new
// note.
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
  return PositionResult();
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
  return SyncResult();
}

// The phase is 0 on a tick, and the passes follow at 3 and 6, which gives the fade three
// interrupts to run. A tick that falls due earlier wins and restarts the count.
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

std::uint16_t GusPlayer::VolumeLevel(std::uint8_t volume) const {
  if (flags_ & kMuteFlag) return kGusSilence;
  // Volume 64 at full scale gives 64 * 255 >> 8 = 63, the table's last entry, so volumes must not
  // exceed 64.
  return GusVolumeTable[(volume * musicScale_) >> 8];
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
    VoiceRecord& v = ch.voice;
    // Giving the same sample number again without a note is no restart: the voice plays on and
    // only its volume may change.
    const bool restarts =
        v.trigger == TriggerKind::kNewNote ||
        (v.trigger == TriggerKind::kSampleGiven && ch.sampleNumber != ch.previousSampleNumber) ||
        (v.trigger == TriggerKind::kNone && v.startOffset != 0);
    card_.SelectVoice(c);
    if (restarts) {
      card_.Ramp(VolumeLevel(v.previousVolume), VolumeLevel(0));
      // The start pass then ramps up from silence instead of from the old volume.
      v.previousVolume = 0;
    }
  }
}

void GusPlayer::StartPass() {
  // All voices are set up before any new note starts, so the setup work of one channel does not
  // delay another's note against the rest.
  for (int c = 0; c < sequencer_.channelCount(); ++c) SetUpVoice(c);
  for (int c = 0; c < sequencer_.channelCount(); ++c) {
    VoiceRecord& v = sequencer_.channels[c].voice;
    card_.SelectVoice(c);
    if (v.trigger == TriggerKind::kNewNote) {
      card_.Write8(kVoiceControl, v.loop ? kVoiceLoop : kVoicePlayOnce);
      card_.Delay(kVoiceDelay);
    }
  }
  for (int c = 0; c < sequencer_.channelCount(); ++c) {
    // Trigger and offset are used up here; left standing, they would restart the voice on the next
    // tick.
    sequencer_.channels[c].voice.trigger = TriggerKind::kNone;
    sequencer_.channels[c].voice.startOffset = 0;
  }
  // Four channels give 16, which is past 3 and 6, so both passes wait until a tick sets the phase
  // to 0.
  voicePhase_ = static_cast<std::uint16_t>(1u << sequencer_.channelCount());
}

// Everything of channel c but the start of a new note: pan, addresses, volume, frequency.
void GusPlayer::SetUpVoice(int c) {
  GusChannelState& ch = sequencer_.channels[c];
  VoiceRecord& v = ch.voice;
  const bool new_sample = ch.sampleNumber != ch.previousSampleNumber;
  card_.SelectVoice(c);
  if (v.wantedPan != v.pan) {
    v.pan = v.wantedPan;
    card_.Write8(kPanPosition, v.pan);
  }
  if (v.trigger == TriggerKind::kNewNote) {
    card_.Write8(kVoiceControl, kVoiceStop);
    card_.Delay(kVoiceDelay);
    card_.WriteAddress(kCurrentHigh, v.cardStart + v.startOffset);
    card_.Delay(kVoiceDelay);
    // When the last two sample numbers are equal, the end and loop registers are left as they
    // stand.
    if (new_sample) {
      card_.WriteAddress(kEndHigh, v.cardStart + v.playEnd);
      card_.WriteAddress(kLoopStartHigh, v.cardStart + v.loopStart);
      card_.Write8(kVoiceControl, kVoiceStop);
    }
  } else if (v.trigger == TriggerKind::kSampleGiven && new_sample) {
    SwitchSample(ch);
  } else if (v.trigger == TriggerKind::kNone && v.startOffset != 0) {
    // Only the position moves; the voice keeps running in its present mode.
    card_.WriteAddress(kCurrentHigh, v.cardStart + v.startOffset);
  }
  const std::uint16_t a = VolumeLevel(v.previousVolume);
  const std::uint16_t b = VolumeLevel(ch.volume);
  // A ramp sees only the high bytes, so levels that share one are written directly. Scaled volumes
  // 34 and 35, 0xE100 and 0xE180, are such a pair.
  if ((a >> 8) == (b >> 8)) {
    card_.Write8(kRampControl, kRampStop);
    card_.Write16(kCurrentVolume, b);
  } else {
    card_.Ramp(a, b);
  }
  // Written for every channel in each start pass, which is how slides, arpeggio and vibrato reach
  // the card.
  card_.Write16(kFrequencyControl, v.frequency);
}

// A new sample without a note: the running voice carries on in the new sample from the
// offset it has reached in the old one, or from the new sample's last byte when that
// offset lies beyond the new sample's end.
void GusPlayer::SwitchSample(GusChannelState& ch) {
  VoiceRecord& v = ch.voice;
  const auto old_start =
      static_cast<std::uint16_t>(module_.samples[ch.previousSampleNumber].cardAddress);
  // The 16-bit subtraction may wrap and still be right: a start of 0x1FF00 and a position of
  // 0x20100 give 0x0100 - 0xFF00 = 0x0200.
  auto offset = static_cast<std::uint16_t>(card_.CurrentAddressLow() - old_start);
  if (offset >= v.playEnd) offset = static_cast<std::uint16_t>(v.playEnd - 1);
  // An offset asked for by the row takes precedence over the position reached.
  if (v.startOffset == 0) v.startOffset = offset;
  card_.WriteAddress(kCurrentHigh, v.cardStart + v.startOffset);
  card_.Delay(kVoiceDelay);
  card_.WriteAddress(kEndHigh, v.cardStart + v.playEnd);
  card_.WriteAddress(kLoopStartHigh, v.cardStart + v.loopStart);
  // The start pass starts only new notes, so the voice is set going here, with the new sample's
  // loop mode.
  card_.Write8(kVoiceControl, v.loop ? kVoiceLoop : kVoicePlayOnce);
  card_.Delay(kVoiceDelay);
}

}  // namespace tidemark::music
