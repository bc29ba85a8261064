#include "platform/devices/gf1.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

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

constexpr std::uint8_t kStopped = 0x01;
constexpr std::uint8_t kLoop = 0x08;
constexpr std::uint8_t kRampBidirectional = 0x10;
constexpr std::uint8_t kRampDown = 0x40;
constexpr std::uint8_t kRun = 0x01;
constexpr std::uint8_t kDacOn = 0x02;
constexpr std::uint8_t kLineOutOff = 0x02;
// Codec: first auxiliary input, left and right; bit 7 mutes, 0 dB at gain step 8.
constexpr int kAuxLeft = 2;
constexpr int kAuxRight = 3;
constexpr std::uint8_t kCodecMute = 0x80;
constexpr std::uint8_t kAuxUnity = 8;

constexpr std::uint32_t kAddressMask = (Gf1::kMemoryBytes << 9) - 1;  // 20.9

// A 20.9 address from the high and low register halves: high bits 12-0 are address bits
// 19-7, low bits 15-9 address bits 6-0 and bits 8-0 the fraction.
std::uint32_t SetHigh(std::uint32_t address, std::uint16_t high) {
  return ((std::uint32_t{high} & 0x1FFFu) << 16) | (address & 0xFFFFu);
}
std::uint32_t SetLow(std::uint32_t address, std::uint16_t low) {
  return (address & 0x1FFF0000u) | low;
}

constexpr std::array<int, 4096> kAmplitude = [] {
  std::array<int, 4096> a{};
  for (int v = 0; v < 4096; ++v) a[v] = ((256 + (v & 0xFF)) << (v >> 8)) >> 9;
  return a;
}();

// Linear balance in 1/256 steps: the share of pan position p (0 left .. 15 right) on the
// side whose own end is `side_end`.
constexpr std::array<int, 16> PanShares(int side_end) {
  std::array<int, 16> a{};
  for (int p = 0; p < 16; ++p) a[p] = (side_end == 0 ? 15 - p : p) * 256 / 15;
  return a;
}
constexpr std::array<int, 16> kPanLeft = PanShares(0);
constexpr std::array<int, 16> kPanRight = PanShares(15);

// The auxiliary input's gain in 1/256 steps: +12 dB at step 0 down to -34.5 dB at 31.
int AuxGain(std::uint8_t reg) {
  static const std::array<int, 32> kGain = [] {
    std::array<int, 32> g{};
    for (int step = 0; step < 32; ++step) {
      g[step] =
          static_cast<int>(std::lround(256.0 * std::pow(10.0, (kAuxUnity - step) * 1.5 / 20.0)));
    }
    return g;
  }();
  return (reg & kCodecMute) ? 0 : kGain[reg & 0x1F];
}

// `frames` interpolated frames of one playing voice added into `out` (left, right
// interleaved), from 20.9 address `current` by `step` a frame; returns the address after
// them. The caller keeps the run short of the voice's end.
std::uint32_t MixFrames(const std::uint8_t* memory, std::uint32_t current, std::uint32_t step,
                        int gain_left, int gain_right, std::int32_t* out, int frames) {
  for (int k = 0; k < frames; ++k) {
    const std::uint8_t* pair = memory + (current >> 9);
    const int s0 = static_cast<std::int8_t>(pair[0]);
    const int s1 = static_cast<std::int8_t>(pair[1]);
    const int sample = (s0 << 8) + (((s1 - s0) * static_cast<int>(current & 0x1FF)) >> 1);
    out[2 * k] += (sample * gain_left) >> 15;
    out[2 * k + 1] += (sample * gain_right) >> 15;
    current += step;
  }
  return current;
}

// The same eight frames at a time, in 32-bit lanes doing the scalar loop's arithmetic, so
// the sums are the same to the bit. The sample pairs come from one 16-byte load and a byte
// shuffle when the eight frames span few enough bytes (steps of up to kShuffleStep, most
// notes), or else are gathered as 32-bit words. The card memory has spare bytes past its
// end for both reads at the top address.
// Eight frames from a fraction of up to 511 then read bytes 0 to 14 of the load at most.
constexpr std::uint32_t kShuffleStep = 896;

__attribute__((target("avx2"))) std::uint32_t MixFramesAvx2(const std::uint8_t* memory,
                                                            std::uint32_t current,
                                                            std::uint32_t step, int gain_left,
                                                            int gain_right, std::int32_t* out,
                                                            int frames) {
  const __m256i lane_offsets = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                  _mm256_set1_epi32(static_cast<int>(step)));
  const __m256i left = _mm256_set1_epi32(gain_left);
  const __m256i right = _mm256_set1_epi32(gain_right);
  const __m256i fraction_mask = _mm256_set1_epi32(0x1FF);
  const int* words = reinterpret_cast<const int*>(memory);
  const bool shuffle = step <= kShuffleStep;
  int k = 0;
  for (; k + 8 <= frames; k += 8) {
    const __m256i address =
        _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(current)), lane_offsets);
    const __m256i index = _mm256_srli_epi32(address, 9);
    __m256i s0;
    __m256i s1;
    if (shuffle) {
      const std::uint32_t first = current >> 9;
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(memory + first));
      const __m256i offset = _mm256_sub_epi32(index, _mm256_set1_epi32(static_cast<int>(first)));
      const __m128i offset16 =
          _mm_packus_epi32(_mm256_castsi256_si128(offset), _mm256_extracti128_si256(offset, 1));
      const __m128i offset8 = _mm_packus_epi16(offset16, offset16);
      s0 = _mm256_cvtepi8_epi32(_mm_shuffle_epi8(bytes, offset8));
      s1 = _mm256_cvtepi8_epi32(_mm_shuffle_epi8(bytes, _mm_add_epi8(offset8, _mm_set1_epi8(1))));
    } else {
      const __m256i word = _mm256_i32gather_epi32(words, index, 1);
      s0 = _mm256_srai_epi32(_mm256_slli_epi32(word, 24), 24);
      s1 = _mm256_srai_epi32(_mm256_slli_epi32(word, 16), 24);
    }
    const __m256i slope =
        _mm256_mullo_epi32(_mm256_sub_epi32(s1, s0), _mm256_and_si256(address, fraction_mask));
    const __m256i sample = _mm256_add_epi32(_mm256_slli_epi32(s0, 8), _mm256_srai_epi32(slope, 1));
    const __m256i l = _mm256_srai_epi32(_mm256_mullo_epi32(sample, left), 15);
    const __m256i r = _mm256_srai_epi32(_mm256_mullo_epi32(sample, right), 15);
    // (l0 r0 l1 r1 | l4 r4 l5 r5) and (l2 r2 l3 r3 | l6 r6 l7 r7) into frame order.
    const __m256i low = _mm256_unpacklo_epi32(l, r);
    const __m256i high = _mm256_unpackhi_epi32(l, r);
    auto* o = reinterpret_cast<__m256i*>(out + 2 * k);
    _mm256_storeu_si256(
        o, _mm256_add_epi32(_mm256_loadu_si256(o), _mm256_permute2x128_si256(low, high, 0x20)));
    _mm256_storeu_si256(o + 1, _mm256_add_epi32(_mm256_loadu_si256(o + 1),
                                                _mm256_permute2x128_si256(low, high, 0x31)));
    current += 8 * step;
  }
  return MixFrames(memory, current, step, gain_left, gain_right, out + 2 * k, frames - k);
}

using MixFramesFn = std::uint32_t (*)(const std::uint8_t*, std::uint32_t, std::uint32_t, int, int,
                                      std::int32_t*, int);

MixFramesFn ChooseMixFrames() {
  return __builtin_cpu_supports("avx2") ? &MixFramesAvx2 : &MixFrames;
}

std::int16_t Clamp16(std::int32_t s) {
  return static_cast<std::int16_t>(std::clamp(s, -32768, 32767));
}

}  // namespace

int Gf1::Amplitude(std::uint16_t volume12) {
  return kAmplitude[volume12 & 0x0FFF];
}

Gf1::Gf1(Machine& machine, std::uint16_t base_port, Gf1Board board)
    : machine_(machine),
      base_(base_port),
      board_(board),
      dram_(kMemoryBytes + kSpareBytes, 0),
      anchor_(machine.Now()),
      output_(machine.host().AddSoundSource()),
      mix_(2 * kChunkFrames),
      mix_frames_(ChooseMixFrames()),
      ports_(machine.ports()) {
  codec_[kAuxLeft] = kAuxUnity;
  codec_[kAuxRight] = kAuxUnity;
  nextFrameAt_ = FrameTime(1);
  nextEvent_.store(FrameTime(kChunkFrames), std::memory_order_relaxed);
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
  ports_.Add(at(kMixControl), at(kMixControl), reader, writer);
  ports_.Add(at(kIrqStatus), at(kIrqStatus), reader, writer);
  if (board_ == Gf1Board::kMax) {
    ports_.Add(at(kVoiceSelect), at(kDramData), reader, writer);
    ports_.Add(at(kCodecIndex), at(kCodecData), reader, writer);
    ports_.Add(at(kRevision), at(kRevision), reader, writer);
  } else {
    ports_.Add(at(kVoiceSelect), at(kDataHigh), reader, writer);
    ports_.Add(at(kDramData), at(kDramData), reader, writer);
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
      v.control = (byte & 0x02) ? static_cast<std::uint8_t>(byte | kStopped) : byte;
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
      v.rampControl = (byte & 0x02) ? static_cast<std::uint8_t>(byte | kStopped) : byte;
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
  if (!pending_.empty()) {
    formerPending_.insert(formerPending_.end(), pending_.begin(), pending_.end());
    formerRate_ = kVoiceServiceHz / active_;
    pending_.clear();
  }
  // Never behind a frame already rendered: a sound side running ahead of the caller
  // (the window's audio thread) would otherwise render that stretch twice.
  const Clocks rendered = FrameTime(framesSinceAnchor_);
  active_ = active;
  anchor_ = std::max(machine_.PresentTime(), rendered);
  framesSinceAnchor_ = 0;
  nextFrameAt_ = FrameTime(1);
  nextEvent_.store(FrameTime(kChunkFrames), std::memory_order_relaxed);
}

Clocks Gf1::FrameTime(std::int64_t frame) const {
  const std::int64_t rate = kVoiceServiceHz / active_;
  return anchor_ + (frame * kPitHz + rate - 1) / rate;
}

Clocks Gf1::NextEventAt() const {
  return nextEvent_.load(std::memory_order_relaxed);
}

void Gf1::RunEvent() {
  Drain(NextEventAt());
}

void Gf1::Drain(Clocks t) {
  std::lock_guard drain(drainMutex_);
  int former_rate = 0;
  int rate = 0;
  {
    std::lock_guard lock(mutex_);
    RenderTo(t);
    former_rate = formerRate_;
    rate = kVoiceServiceHz / active_;
    // Swapped, so both buffers keep their capacity.
    formerDraining_.swap(formerPending_);
    formerPending_.clear();
    draining_.swap(pending_);
    pending_.clear();
  }
  // Played outside the card's lock: the host's output has locks of its own.
  if (!output_) return;
  if (!formerDraining_.empty()) output_->Play(formerDraining_, former_rate);
  if (!draining_.empty()) output_->Play(draining_, rate);
}

void Gf1::RenderTo(Clocks t) {
  if (t < nextFrameAt_) return;  // most accesses come before the next frame is due
  const std::int64_t due = (t - anchor_) * (kVoiceServiceHz / active_) / kPitHz;
  while (framesSinceAnchor_ < due) {
    const int n = static_cast<int>(std::min<std::int64_t>(kChunkFrames, due - framesSinceAnchor_));
    RenderFrames(n);
    framesSinceAnchor_ += n;
  }
  nextFrameAt_ = FrameTime(framesSinceAnchor_ + 1);
  nextEvent_.store(FrameTime(framesSinceAnchor_ + kChunkFrames), std::memory_order_relaxed);
}

void Gf1::RenderFrames(int frames) {
  std::fill(mix_.begin(), mix_.begin() + 2 * frames, 0);
  if (reset_ & kRun) {
    const bool to_dac = (reset_ & kDacOn) != 0;
    for (int i = 0; i < active_; ++i) {
      Voice& v = voices_[i];
      if (v.playing() || v.ramping()) RenderVoice(v, frames, to_dac);
    }
  }
  ClampInto(frames);
}

// One voice for `frames` frames: each frame its sample into the mix (when the DAC hears
// it), then the address step with the end and loop rules, then the ramp step when one is
// due. Frames go in runs that end where the address reaches the end or the ramp steps, so
// the inner loop has nothing to test.
void Gf1::RenderVoice(Voice& v, int frames, bool to_dac) {
  const std::uint32_t step = v.frequency >> 1;  // bit 0 is not used
  const int ramp_period = 1 << (3 * (v.rampRate >> 6));
  const int ramp_step = v.rampRate & 0x3F;
  const int left = kPanLeft[v.pan];
  const int right = kPanRight[v.pan];
  const std::uint8_t* memory = dram_.data();
  std::uint32_t current = v.current;
  int volume = v.volume;
  bool playing = v.playing();
  bool ramping = v.ramping();
  int ramp_wait = v.rampWait;
  std::int32_t* out = mix_.data();
  for (int f = 0; f < frames;) {
    int run = frames - f;
    if (ramping) run = std::min(run, ramp_wait + 1);
    if (playing && current >= v.end) {
      run = 1;  // a voice placed at or past its end plays one frame, then the end rules apply
    } else if (playing && step != 0) {
      run = static_cast<int>(std::min<std::uint32_t>(run, (v.end - current + step - 1) / step));
    }
    if (playing) {
      // Amplitude and pan in one factor of at most 32,704.
      const int gain_left = (kAmplitude[volume] * left) >> 8;
      const int gain_right = (kAmplitude[volume] * right) >> 8;
      // A voice at a level that rounds to nothing on both sides adds only zeros.
      if (to_dac && (gain_left != 0 || gain_right != 0)) {
        current = mix_frames_(memory, current, step, gain_left, gain_right, out, run);
      } else {
        current += step * static_cast<std::uint32_t>(run);
      }
      current &= kAddressMask;
      if (current >= v.end) {
        if ((v.control & kLoop) && v.end > v.start) {
          current = v.start + (current - v.end) % (v.end - v.start);
        } else {
          current = v.end;
          v.control |= kStopped;
          playing = false;
        }
      }
    }
    if (ramping) {
      ramp_wait -= run;
      if (ramp_wait < 0) {
        ramp_wait = ramp_period - 1;
        ramping = RampStep(v, volume, ramp_step);
      }
    }
    f += run;
    out += 2 * run;
  }
  v.current = current;
  v.volume = static_cast<std::uint16_t>(volume);
  v.rampWait = static_cast<std::uint16_t>(ramp_wait);
}

// One step of the volume ramp; false once it has stopped at its bound.
bool Gf1::RampStep(Voice& v, int& volume, int ramp_step) {
  const int low = v.rampStart << 4;
  const int high = v.rampEnd << 4;
  const bool down = (v.rampControl & kRampDown) != 0;
  volume += down ? -ramp_step : ramp_step;
  if (down ? volume > low : volume < high) return true;
  volume = down ? low : high;
  if (!(v.rampControl & kLoop)) {
    v.rampControl |= kStopped;
    return false;
  }
  if (v.rampControl & kRampBidirectional) {
    v.rampControl ^= kRampDown;
  } else {
    volume = down ? high : low;
  }
  return true;
}

// The chunk to 16 bits (through the codec's auxiliary input on a GUS MAX) and into the
// frames waiting to be played.
void Gf1::ClampInto(int frames) {
  const bool line_out = (mixControl_ & kLineOutOff) == 0 && (reset_ & kRun) != 0;
  int gain_left = 256;
  int gain_right = 256;
  if (board_ == Gf1Board::kMax) {
    gain_left = AuxGain(codec_[kAuxLeft]);
    gain_right = AuxGain(codec_[kAuxRight]);
  }
  if (!line_out) gain_left = gain_right = 0;
  const std::size_t at = pending_.size();
  pending_.resize(at + 2 * static_cast<std::size_t>(frames));
  std::int16_t* out = pending_.data() + at;
  const std::int32_t* in = mix_.data();
  if (gain_left == 256 && gain_right == 256) {
    for (int i = 0; i < 2 * frames; ++i) out[i] = Clamp16(in[i]);
    return;
  }
  for (int i = 0; i < frames; ++i) {
    out[2 * i] = Clamp16((in[2 * i] * gain_left) >> 8);
    out[2 * i + 1] = Clamp16((in[2 * i + 1] * gain_right) >> 8);
  }
}

int Gf1::FrameRate() const {
  std::lock_guard lock(mutex_);
  return kVoiceServiceHz / active_;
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
