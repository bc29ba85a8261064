#include "platform/devices/gf1.h"

#include <algorithm>

namespace tidemark::platform {
namespace {

// Port offsets from the base.
constexpr std::uint16_t kMixControl = 0x000;
constexpr std::uint16_t kIrqStatus = 0x006;
constexpr std::uint16_t kVoiceSelect = 0x102;
constexpr std::uint16_t kRegisterSelect = 0x103;
constexpr std::uint16_t kDataLow = 0x104;
constexpr std::uint16_t kDataHigh = 0x105;
constexpr std::uint16_t kBoardControl = 0x106;
constexpr std::uint16_t kDramData = 0x107;
constexpr std::uint16_t kCodecIndex = 0x10C;
constexpr std::uint16_t kCodecData = 0x10D;
constexpr std::uint16_t kRevision = 0x506;

// Voice registers (write numbers; a read adds 0x80).
constexpr std::uint8_t kVoiceControl = 0x00;
constexpr std::uint8_t kFrequency = 0x01;
constexpr std::uint8_t kStartHigh = 0x02;
constexpr std::uint8_t kStartLow = 0x03;
constexpr std::uint8_t kEndHigh = 0x04;
constexpr std::uint8_t kEndLow = 0x05;
constexpr std::uint8_t kRampRate = 0x06;
constexpr std::uint8_t kRampStart = 0x07;
constexpr std::uint8_t kRampEnd = 0x08;
constexpr std::uint8_t kVolume = 0x09;
constexpr std::uint8_t kCurrentHigh = 0x0A;
constexpr std::uint8_t kCurrentLow = 0x0B;
constexpr std::uint8_t kPan = 0x0C;
constexpr std::uint8_t kRampControl = 0x0D;
constexpr std::uint8_t kActiveVoices = 0x0E;
constexpr std::uint8_t kReadVoice = 0x80;
constexpr std::uint8_t kIrqSource = 0x8F;
// Global registers (read and written under the same number).
constexpr std::uint8_t kDmaControl = 0x41;
constexpr std::uint8_t kDramLow = 0x43;
constexpr std::uint8_t kDramHigh = 0x44;
constexpr std::uint8_t kTimerControl = 0x45;
constexpr std::uint8_t kSamplingControl = 0x49;
constexpr std::uint8_t kReset = 0x4C;

constexpr std::uint8_t kRun = 0x01;
constexpr std::uint8_t kDacOn = 0x02;
constexpr std::uint8_t kLineOutOff = 0x02;
// Codec: first auxiliary input, left and right.
constexpr int kAuxLeft = 2;
constexpr int kAuxRight = 3;

// A 20.9 address from the high and low register halves: high bits 12-0 are address bits
// 19-7, low bits 15-9 address bits 6-0 and bits 8-0 the fraction.
std::uint32_t SetHigh(std::uint32_t address, std::uint16_t high) {
  return ((std::uint32_t{high} & 0x1FFFu) << 16) | (address & 0xFFFFu);
}
std::uint32_t SetLow(std::uint32_t address, std::uint16_t low) {
  return (address & 0x1FFF0000u) | low;
}

}  // namespace

Gf1::Gf1(Machine& machine, std::uint16_t base_port, Gf1Board board)
    : machine_(machine),
      base_(base_port),
      board_(board),
      dram_(kMemoryBytes + gf1::kSpareBytes, 0),
      clock_(machine.Now(), gf1::FrameRate(active_)),
      output_(machine.host().AddSoundSource()),
      mix_(2 * kChunkFrames),
      mix_frames_(gf1::MixFramesOf(voiceForm_)),
      ports_(machine.ports()) {
  codec_[kAuxLeft] = gf1::kAuxUnity;
  codec_[kAuxRight] = gf1::kAuxUnity;
  ClaimPorts();
  machine.AddSoundDevice(*this);
}

Gf1::~Gf1() {
  machine_.RemoveSoundDevice(*this);
}

// Every port of the card, in one place.
void Gf1::ClaimPorts() {
  const auto reader = [this](std::uint16_t port) {
    return Read(static_cast<std::uint16_t>(port - base_));
  };
  const auto writer = [this](std::uint16_t port, std::uint8_t v) {
    Write(static_cast<std::uint16_t>(port - base_), v);
  };
  const auto at = [this](std::uint16_t offset) {
    return static_cast<std::uint16_t>(base_ + offset);
  };
  // No register reaches past the card: its interrupt status never reads pending.
  constexpr PortReach kCardOnly = PortReach::kDevice;
  ports_.Add(at(kMixControl), at(kMixControl), reader, writer, kCardOnly);
  ports_.Add(at(kIrqStatus), at(kIrqStatus), reader, writer, kCardOnly);
  if (board_ == Gf1Board::kMax) {
    ports_.Add(at(kVoiceSelect), at(kDramData), reader, writer, kCardOnly);
    ports_.Add(at(kCodecIndex), at(kCodecData), reader, writer, kCardOnly);
    ports_.Add(at(kRevision), at(kRevision), reader, writer, kCardOnly);
  } else {
    ports_.Add(at(kVoiceSelect), at(kDataHigh), reader, writer, kCardOnly);
    ports_.Add(at(kDramData), at(kDramData), reader, writer, kCardOnly);
  }
}

std::uint8_t Gf1::Read(std::uint16_t offset) {
  // The mix control reads back nothing (programs read it as an I/O delay): no state.
  if (offset == kMixControl) return 0xFF;
  std::lock_guard lock(mutex_);
  RenderTo(machine_.PresentTime());
  switch (offset) {
    case kIrqStatus:
      return 0;  // no card interrupt is ever pending
    case kVoiceSelect:
      return voiceSelect_;
    case kRegisterSelect:
      return selected_;
    case kDataLow:
      return static_cast<std::uint8_t>(ReadRegister());
    case kDataHigh:
      return static_cast<std::uint8_t>(ReadRegister() >> 8);
    case kDramData:
      return dram_[dramAddress_];
    case kCodecIndex:
      return codecIndex_;
    case kCodecData:
      return codec_[codecIndex_];
    case kRevision:
      return kMaxRevision;
    default:
      return 0xFF;  // the board control cannot be read back
  }
}

void Gf1::Write(std::uint16_t offset, std::uint8_t value) {
  std::lock_guard lock(mutex_);
  RenderTo(machine_.PresentTime());
  switch (offset) {
    case kMixControl:
      mixControl_ = value;
      break;
    case kVoiceSelect:
      voiceSelect_ = value & 0x1F;
      break;
    case kRegisterSelect:
      selected_ = value;
      break;
    case kDataLow:
      dataLow_ = value;
      break;
    case kDataHigh:
      WriteRegister(static_cast<std::uint16_t>((value << 8) | dataLow_));
      break;
    case kBoardControl:
      boardControl_ = value;
      break;
    case kDramData:
      dram_[dramAddress_] = value;
      if (dramAddress_ == 0) dram_[kMemoryBytes] = value;  // the wrap-around neighbour
      break;
    case kCodecIndex:
      codecIndex_ = value & 0x1F;
      break;
    case kCodecData:
      codec_[codecIndex_] = value;
      break;
    default:
      break;
  }
}

// The 16-bit value of the selected register; an 8-bit register sits in the high byte, where
// a read of P+0x105 finds it.
std::uint16_t Gf1::ReadRegister() {
  const auto high = [](std::uint8_t v) { return static_cast<std::uint16_t>(v << 8); };
  const Voice& v = voices_[voiceSelect_];
  switch (selected_) {
    case kReadVoice | kVoiceControl:
      return high(v.control);
    case kReadVoice | kFrequency:
      return v.frequency;
    case kReadVoice | kStartHigh:
      return static_cast<std::uint16_t>(v.start >> 16);
    case kReadVoice | kStartLow:
      return static_cast<std::uint16_t>(v.start);
    case kReadVoice | kEndHigh:
      return static_cast<std::uint16_t>(v.end >> 16);
    case kReadVoice | kEndLow:
      return static_cast<std::uint16_t>(v.end);
    case kReadVoice | kRampRate:
      return high(v.rampRate);
    case kReadVoice | kRampStart:
      return high(v.rampStart);
    case kReadVoice | kRampEnd:
      return high(v.rampEnd);
    case kReadVoice | kVolume:
      return static_cast<std::uint16_t>(v.volume << 4);
    case kReadVoice | kCurrentHigh:
      return static_cast<std::uint16_t>(v.current >> 16);
    case kReadVoice | kCurrentLow:
      return static_cast<std::uint16_t>(v.current);
    case kReadVoice | kPan:
      return high(v.pan);
    case kReadVoice | kRampControl:
      return high(v.rampControl);
    case kReadVoice | kActiveVoices:
      return high(activeRegister_);
    case kIrqSource:
      return high(0xFF);  // bits 6 and 7 set: no wave or ramp interrupt pending
    case kDmaControl:
      return high(dmaControl_);
    case kDramLow:
      return static_cast<std::uint16_t>(dramAddress_);
    case kDramHigh:
      return high(static_cast<std::uint8_t>(dramAddress_ >> 16));
    case kTimerControl:
      return high(timerControl_);
    case kSamplingControl:
      return high(samplingControl_);
    case kReset:
      return high(reset_);
    default:
      return 0xFFFF;
  }
}

void Gf1::WriteRegister(std::uint16_t value) {
  const auto byte = static_cast<std::uint8_t>(value >> 8);
  switch (selected_) {
    case kActiveVoices:
      SetActiveVoices(byte);
      break;
    case kDmaControl:
      dmaControl_ = byte;
      break;
    case kDramLow:
      dramAddress_ = (dramAddress_ & 0xF0000u) | value;
      break;
    case kDramHigh:
      dramAddress_ = (dramAddress_ & 0x0FFFFu) | ((std::uint32_t{byte} & 0x0F) << 16);
      break;
    case kTimerControl:
      timerControl_ = byte;
      break;
    case kSamplingControl:
      samplingControl_ = byte;
      break;
    case kReset:
      reset_ = byte;
      if ((byte & kRun) == 0) dmaControl_ = timerControl_ = samplingControl_ = 0;
      break;
    default:
      if (selected_ < kActiveVoices) WriteVoiceRegister(voices_[voiceSelect_], selected_, value);
      break;
  }
}

void Gf1::WriteVoiceRegister(Voice& v, std::uint8_t reg, std::uint16_t value) {
  const auto byte = static_cast<std::uint8_t>(value >> 8);
  switch (reg) {
    case kVoiceControl:
      // Setting the stop bit stops the voice at once; the card reports it in bit 0.
      v.control = (byte & gf1::kStop) ? static_cast<std::uint8_t>(byte | gf1::kStopped) : byte;
      break;
    case kFrequency:
      v.frequency = value;
      break;
    case kStartHigh:
      v.start = SetHigh(v.start, value);
      break;
    case kStartLow:
      v.start = SetLow(v.start, value);
      break;
    case kEndHigh:
      v.end = SetHigh(v.end, value);
      break;
    case kEndLow:
      v.end = SetLow(v.end, value);
      break;
    case kRampRate:
      v.rampRate = byte;
      break;
    case kRampStart:
      v.rampStart = byte;
      break;
    case kRampEnd:
      v.rampEnd = byte;
      break;
    case kVolume:
      v.volume = static_cast<std::uint16_t>(value >> 4);
      break;
    case kCurrentHigh:
      v.current = SetHigh(v.current, value);
      break;
    case kCurrentLow:
      v.current = SetLow(v.current, value);
      break;
    case kPan:
      v.pan = byte & 0x0F;
      break;
    case kRampControl:
      v.rampControl = (byte & gf1::kStop) ? static_cast<std::uint8_t>(byte | gf1::kStopped) : byte;
      v.rampWait = 0;
      break;
    default:
      break;
  }
}

// Bits 0-4 hold the active voices minus one; fewer than 14 run as 14.
void Gf1::SetActiveVoices(std::uint8_t value) {
  activeRegister_ = value;
  const int active = std::max(14, (value & 0x1F) + 1);
  if (active == active_) return;
  // Frames already rendered keep their rate; they are counted from here at the new one.
  queue_.RateChanged(clock_.rate());
  active_ = active;
  // Never behind a frame already rendered: a sound side running ahead of the caller (the
  // window's audio thread) would otherwise render that stretch twice.
  clock_.Restart(std::max(machine_.PresentTime(), clock_.RenderedUntil()), gf1::FrameRate(active_));
}

Clocks Gf1::NextEventAt() const {
  return clock_.NextChunkAt();
}

void Gf1::RunEvent() {
  Drain(NextEventAt());
}

void Gf1::Drain(Clocks t) {
  std::lock_guard drain(queue_.drainMutex());
  {
    std::lock_guard lock(mutex_);
    RenderTo(t);
    queue_.Take(clock_.rate());
  }
  // Played outside the card's lock: the host's output has locks of its own.
  if (output_) queue_.Play(*output_);
}

void Gf1::RenderTo(Clocks t) {
  const std::int64_t owed = clock_.FramesOwed(t);
  if (owed == 0) return;
  for (std::int64_t done = 0; done < owed;) {
    const int n = static_cast<int>(std::min<std::int64_t>(kChunkFrames, owed - done));
    RenderFrames(n);
    done += n;
  }
  clock_.Rendered(owed);
}

// With no host output the frames would go nowhere: the voices move on (their positions,
// ends and ramps, which the program can read), and nothing is mixed.
void Gf1::RenderFrames(int frames) {
  const bool heard = output_ != nullptr;
  if (heard) std::fill(mix_.begin(), mix_.begin() + 2 * frames, 0);
  if (reset_ & kRun) {
    const bool to_dac = heard && (reset_ & kDacOn) != 0;
    for (int i = 0; i < active_; ++i) {
      Voice& v = voices_[i];
      if (v.playing() || v.ramping()) {
        gf1::RenderVoice(v, dram_.data(), frames, to_dac, mix_frames_, mix_.data());
      }
    }
  }
  if (heard) LineOut(frames);
}

// The chunk to 16 bits (through the codec's auxiliary input on a GUS MAX) and into the
// frames waiting to be played.
void Gf1::LineOut(int frames) {
  const bool line_out = (mixControl_ & kLineOutOff) == 0 && (reset_ & kRun) != 0;
  int gain_left = 256;
  int gain_right = 256;
  if (board_ == Gf1Board::kMax) {
    gain_left = gf1::AuxGain(codec_[kAuxLeft]);
    gain_right = gf1::AuxGain(codec_[kAuxRight]);
  }
  if (!line_out) gain_left = gain_right = 0;
  gf1::ToLineOut(mix_.data(), frames, gain_left, gain_right, queue_.Append(frames));
}

int Gf1::FrameRate() const {
  std::lock_guard lock(mutex_);
  return clock_.rate();
}

std::uint8_t Gf1::Peek(std::uint32_t address) const {
  std::lock_guard lock(mutex_);
  return dram_[address & (kMemoryBytes - 1)];
}

Gf1::Voice Gf1::VoiceAt(int voice) {
  std::lock_guard lock(mutex_);
  RenderTo(machine_.PresentTime());
  return voices_[static_cast<std::size_t>(voice) & 0x1F];
}

int Gf1::activeVoices() const {
  std::lock_guard lock(mutex_);
  return active_;
}

bool Gf1::audible() const {
  std::lock_guard lock(mutex_);
  return (reset_ & (kRun | kDacOn)) == (kRun | kDacOn) && (mixControl_ & kLineOutOff) == 0;
}

std::uint8_t Gf1::codecRegister(int index) const {
  std::lock_guard lock(mutex_);
  return codec_[static_cast<std::size_t>(index) & 0x1F];
}

std::uint8_t Gf1::boardControl() const {
  std::lock_guard lock(mutex_);
  return boardControl_;
}

}  // namespace tidemark::platform
