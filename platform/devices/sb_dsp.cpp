/*
 * Carries out sound card commands written to its ports and plays 8-bit DMA data in small groups of
 * bytes. Command collects a command with its arguments, and Execute then changes the transfer
 * state. RunEvent works from that state: it takes a group from the DMA controller, hands it to
 * Output and sets the time of the next group. That time is anchor_ plus done_ bytes of period_, so
 * a new rate has to go through Reanchor. Ports, events and queries share the state under mutex_,
 * while NextEventAt reads an atomic time without locking.
 */
#include "platform/devices/sb_dsp.h"

#include <algorithm>
#include <array>

namespace tidemark::platform {
namespace {

constexpr std::uint16_t kMixerIndex = 0x4;
constexpr std::uint16_t kMixerData = 0x5;
constexpr std::uint16_t kReset = 0x6;
constexpr std::uint16_t kReadData = 0xA;
constexpr std::uint16_t kWrite = 0xC;
constexpr std::uint16_t kReadStatus = 0xE;

constexpr std::array<SbModel, 4> kModels = {{
    {"sb", 2, 1, false},
    {"sbpro", 3, 2, true},
    {"sb16", 4, 5, true},
    {"awe32", 4, 13, true},
}};

// Arguments that follow a command byte on this DSP version; unknown commands take none.
int ArgumentCount(std::uint8_t command, int major) {
  // A mode byte and a 16-bit length.
  if (major >= 4 && command >= 0xC0 && command <= 0xCF) return 3;
  switch (command) {
    case 0x10:
    case 0x40:
    case 0xE0:
      return 1;
    case 0x14:
    case 0x48:
      return 2;
    case 0x41:
      // Below version 4 this takes no arguments, so the bytes after it are read as commands of
      // their own.
      return major >= 4 ? 2 : 0;
    default:
      return 0;
  }
}

}  // namespace

std::optional<SbModel> SbModelNamed(std::string_view name) {
  for (const SbModel& m : kModels) {
    if (m.name == name) return m;
  }
  return std::nullopt;
}

SbDsp::SbDsp(Machine& machine, Dma8237& dma, SbSettings settings)
    : machine_(machine),
      dma_(dma),
      settings_(settings),
      output_(machine.host().AddSoundSource()),
      ports_(machine.ports()) {
  period_ = BytePeriod();
  anchor_ = machine_.Now();
  Reschedule();
  const std::uint16_t base = settings_.port;
  // Without a mixer chip the claim starts at the reset port: base 0x220 claims 0x226 to 0x22E, and
  // with the chip 0x224 to 0x22E.
  const auto first =
      static_cast<std::uint16_t>(base + (settings_.model.mixerChip ? kMixerIndex : kReset));
  ports_.Add(
      first, static_cast<std::uint16_t>(base + kReadStatus),
      [this, base](std::uint16_t port) { return Read(static_cast<std::uint16_t>(port - base)); },
      [this, base](std::uint16_t port, std::uint8_t v) {
        Write(static_cast<std::uint16_t>(port - base), v);
      },
      PortReach::kDevice);  // its interrupts come from its events, on the sound side
  machine_.pic().SetContext(settings_.irq, IrqContext::kSound);
  machine_.AddSoundDevice(*this);
}

std::uint8_t SbDsp::Read(std::uint16_t offset) {
  std::lock_guard lock(mutex_);
  switch (offset) {
    case kMixerData:
      return mixer_.ReadData();
    case kReadData:
      // With nothing queued, the last byte read is returned again.
      if (!readQueue_.empty()) {
        lastRead_ = readQueue_.front();
        readQueue_.pop_front();
      }
      return lastRead_;
    case kWrite:
      return 0x7F;  // bit 7 clear: ready for a command
    case kReadStatus:
      // Reading the status also acknowledges the 8-bit DMA interrupt; the line is an
      // edge for the controller here, so nothing else changes.
      return readQueue_.empty() ? 0x7F : 0xFF;
    default:
      return 0xFF;
  }
}

void SbDsp::Write(std::uint16_t offset, std::uint8_t value) {
  std::lock_guard lock(mutex_);
  switch (offset) {
    case kMixerIndex:
      mixer_.SelectIndex(value);
      return;
    case kMixerData:
      mixer_.WriteData(value);
      break;
    case kReset:
      // A reset takes two writes, bit 0 set and then clear; a clear without a set before it does
      // nothing. The reply 0xAA replaces any unread bytes. The time constant, the 0x41 rate and
      // the block length stay as they were.
      if (value & 1) {
        resetting_ = true;
      } else if (resetting_) {
        resetting_ = false;
        readQueue_.assign(1, 0xAA);
        command_.clear();
        transferring_ = paused_ = speaker_ = false;
      }
      break;
    case kWrite:
      Command(value);
      break;
    default:
      return;
  }
  // The byte rate can change through commands 0x40 and 0x41 or through the stereo bit of a version
  // 4 transfer, so it is compared here once for all of them.
  if (BytePeriod().num != period_.num || BytePeriod().den != period_.den) Reanchor(BytePeriod());
}

void SbDsp::Command(std::uint8_t byte) {
  command_.push_back(byte);
  // The command byte counts too: 0x14 has two arguments and runs at the third byte. Execute can
  // therefore index its arguments without checking the size.
  if (static_cast<int>(command_.size()) <= ArgumentCount(command_[0], settings_.model.major)) {
    return;
  }
  Execute();
  command_.clear();
}

void SbDsp::Execute() {
  const int major = settings_.model.major;
  // Low byte first: FF 07 is 0x07FF.
  const auto word = [this](int at) {
    return static_cast<std::uint16_t>(command_[at] | command_[at + 1] << 8);
  };
  const std::uint8_t c = command_[0];
  if (major >= 4 && c >= 0xC0 && c <= 0xCF) {
    // 8-bit transfer; bit 3 would be input, bit 2 auto-initialise.
    if (c & 0x08) return;
    // Bit 4 of the mode byte means signed samples, bit 5 stereo.
    signed_ = (command_[1] & 0x10) != 0;
    StartOutput(word(2), (c & 0x04) != 0, (command_[1] & 0x20) != 0);
    return;
  }
  switch (c) {
    case 0x14:
      signed_ = false;
      StartOutput(word(1), false, false);
      break;
    case 0x1C:
    case 0x90:
      signed_ = false;
      // These forms carry no length and use the one set by command 0x48.
      StartOutput(blockLength_, true, false);
      break;
    case 0x91:
      signed_ = false;
      StartOutput(blockLength_, false, false);
      break;
    case 0x40:
      timeConstant_ = command_[1];
      // The rate command given last decides which formula BytePeriod uses.
      rateByCommand41_ = false;
      break;
    case 0x41:
      if (major < 4) break;  // not a command before version 4: it took no arguments
      // High byte first, unlike the lengths: 56 22 is 0x5622, or 22,050 frames a second.
      frameRate_ = static_cast<std::uint16_t>(command_[1] << 8 | command_[2]);
      rateByCommand41_ = true;
      break;
    case 0x48:
      blockLength_ = word(1);
      break;
    case 0xD0:
      // transferring_ and blockLeft_ are kept, so 0xD4 resumes at the same byte.
      paused_ = true;
      break;
    case 0xD4:
      paused_ = false;
      break;
    case 0xDA:
      // The current block plays to its end, where RunEvent copies this flag into transferring_ and
      // the transfer stops.
      autoInit_ = false;
      break;
    case 0xD1:
      speaker_ = true;
      break;
    case 0xD3:
      speaker_ = false;
      break;
    case 0xE0:
      // Replies with the complement: 0xAA returns 0x55.
      readQueue_.push_back(static_cast<std::uint8_t>(~command_[1]));
      break;
    case 0xE1:
      readQueue_.push_back(settings_.model.major);
      readQueue_.push_back(settings_.model.minor);
      break;
    default:
      break;
  }
}

void SbDsp::StartOutput(std::uint16_t length, bool autoInit, bool stereoByMode) {
  transferring_ = true;
  paused_ = false;
  autoInit_ = autoInit;
  stereoByMode_ = stereoByMode;
  // The length is the byte count less one: 0x07FF plays 2,048 bytes. It is widened first so that
  // 0xFFFF gives 65,536 and not 0.
  autoLength_ = blockLeft_ = std::uint32_t{length} + 1;
  // A left byte over from an earlier transfer must not pair with the first byte of this one.
  leftPending_ = false;
}

bool SbDsp::Stereo() const {
  const int major = settings_.model.major;
  if (major >= 4) return stereoByMode_;
  return major == 3 && mixer_.stereo();
}

// Clocks per byte as an exact fraction. Time constant 165 means 256 - 165 = 91 microseconds a
// byte, about 10,989 bytes a second. Command 0x41 sets frames, so stereo doubles the byte rate.
SbDsp::Period SbDsp::BytePeriod() const {
  if (settings_.model.major >= 4 && rateByCommand41_) {
    const std::uint64_t rate = std::clamp<std::uint16_t>(frameRate_, 5'000, 45'000);
    return {static_cast<std::uint64_t>(kPitHz), rate * (Stereo() ? 2 : 1)};
  }
  return {static_cast<std::uint64_t>(256 - timeConstant_) * kPitHz, 1'000'000};
}

void SbDsp::Reanchor(Period period) {
  // Moves the anchor past the bytes already counted, at the old period, so this must come before
  // period_ is replaced.
  anchor_ += static_cast<Clocks>(done_ * period_.num / period_.den);
  done_ = 0;
  period_ = period;
  Reschedule();
}

int SbDsp::BytesNow() const {
  // When idle or paused, full groups of silence keep the schedule running. In a transfer the group
  // is cut at the block's end, so the interrupt falls on the block boundary.
  if (!transferring_ || paused_) return kGroupBytes;
  return static_cast<int>(std::min<std::uint32_t>(kGroupBytes, blockLeft_));
}

// Computed from the anchor each time, so the rounding does not add up from group to group. Callers
// hold mutex_ once the card is in use.
void SbDsp::Reschedule() {
  // A group is fetched as its first byte begins to play, as the card's FIFO would.
  nextEvent_.store(anchor_ + static_cast<Clocks>(done_ * period_.num / period_.den),
                   std::memory_order_relaxed);
}

Clocks SbDsp::NextEventAt() const {
  return nextEvent_.load(std::memory_order_relaxed);
}

void SbDsp::RunEvent() {
  bool interrupt = false;
  {
    std::lock_guard lock(mutex_);
    const int n = BytesNow();
    std::array<std::uint8_t, kGroupBytes> bytes{};
    int got = 0;
    if (transferring_ && !paused_) {
      got = static_cast<int>(dma_.Transfer(settings_.dma, std::span(bytes.data(), n)));
      // Without DMA the DSP waits: the block does not advance, the output is silent.
      blockLeft_ -= static_cast<std::uint32_t>(got);
      // The interrupt marks the end of a block. Auto-initialise goes on with a block of the same
      // length; otherwise the transfer ends here.
      if (blockLeft_ == 0) {
        interrupt = true;
        ++interrupts_;
        blockLeft_ = autoLength_;
        transferring_ = autoInit_;
      }
    }
    Output(bytes.data(), got, n);
    // Counts n and not got: time passes even when DMA delivers less.
    done_ += static_cast<std::uint64_t>(n);
    Reschedule();
  }
  // Sent after the lock is released, because port accesses that follow from it take mutex_ again.
  if (interrupt) machine_.DeliverSoundIrq(settings_.irq);
}

void SbDsp::Output(const std::uint8_t* bytes, int got, int n) {
  if (!output_) return;  // nothing listens: the bytes were taken, that is all
  // Speaker off silences the output below version 4; the SB16 family ignores it.
  const bool audible = speaker_ || settings_.model.major >= 4;
  // A byte b plays as (b - 128) * 256, scaled by the mixer chip's levels in 256ths.
  SbMixer::Levels levels{256, 256};
  if (settings_.model.mixerChip) levels = mixer_.VoiceLevels();
  if (!audible) levels = {0, 0};
  const int left = levels.left;
  const int right = levels.right;
  // Flipping the top bit turns signed bytes into unsigned ones: 0xFF (-1) becomes 0x7F, which
  // plays as 127 - 128 = -1.
  const std::uint8_t flip = signed_ ? 0x80 : 0x00;
  const bool stereo = Stereo();
  // The bytes not delivered play as silence: padded with the byte that plays as 0, the
  // loops below run without a test per byte (and the compiler vectorises them).
  std::array<std::uint8_t, kGroupBytes> b;
  std::copy(bytes, bytes + got, b.begin());
  std::fill(b.begin() + got, b.begin() + n, static_cast<std::uint8_t>(0x80 ^ flip));
  const auto value = [&](int i) { return static_cast<std::uint8_t>(b[i] ^ flip) - 128; };
  // The same bytes unsigned, as the DSP plays them, for a recording of its own stream.
  const auto raw_byte = [&](int i) {
    return audible ? static_cast<std::uint8_t>(b[i] ^ flip) : std::uint8_t{0x80};
  };
  // Mono needs the most room, two samples a byte. Stereo makes at most n + 1, counting a left
  // sample carried over.
  std::array<std::int16_t, 2 * kGroupBytes + 2> frames;
  std::int16_t* f = frames.data();
  std::size_t out = 0;
  std::array<std::uint8_t, 2 * kGroupBytes + 2> raw;
  std::size_t raw_out = 0;
  if (!stereo) {
    for (int i = 0; i < n; ++i) {
      f[2 * i] = static_cast<std::int16_t>(value(i) * left);
      f[2 * i + 1] = static_cast<std::int16_t>(value(i) * right);
      raw[i] = raw_byte(i);
    }
    out = static_cast<std::size_t>(2 * n);
    raw_out = static_cast<std::size_t>(n);
  } else {
    // Left and right bytes in turn; a frame can straddle two groups.
    int i = 0;
    // The carried left sample was scaled when it was fetched; the first byte here is its right
    // half.
    if (leftPending_ && n > 0) {
      f[out++] = left_;
      f[out++] = static_cast<std::int16_t>(value(0) * right);
      raw[raw_out++] = leftByte_;
      raw[raw_out++] = raw_byte(0);
      leftPending_ = false;
      i = 1;
    }
    // Rounds down to whole frames: 7 bytes give three frames, and the last byte waits as the left
    // half of the next.
    const int whole = (n - i) & ~1;
    const std::array<int, 2> level{left, right};
    for (int k = 0; k < whole; ++k) {
      f[out + static_cast<std::size_t>(k)] = static_cast<std::int16_t>(value(i + k) * level[k & 1]);
      raw[raw_out + static_cast<std::size_t>(k)] = raw_byte(i + k);
    }
    out += static_cast<std::size_t>(whole);
    raw_out += static_cast<std::size_t>(whole);
    i += whole;
    if (i < n) {
      left_ = static_cast<std::int16_t>(value(i) * left);
      leftByte_ = raw_byte(i);
      leftPending_ = true;
    }
  }
  // A stereo group of one byte may only store its left half and leave nothing to play.
  if (out != 0) {
    const int channels = stereo ? 2 : 1;
    // Bytes a second divided by channels gives frames a second.
    const double rate =
        static_cast<double>(period_.den) * kPitHz / static_cast<double>(period_.num) / channels;
    output_->Play(std::span(frames.data(), out), rate);
    output_->PlayBytes(std::span(raw.data(), raw_out), channels, rate);
  }
}

// Adding half the divisor rounds to the nearest integer. Takes no lock, so the caller must hold
// mutex_.
int SbDsp::RoundedByteRate() const {
  return static_cast<int>((period_.den * kPitHz + period_.num / 2) / period_.num);
}

int SbDsp::byteRate() const {
  std::lock_guard lock(mutex_);
  return RoundedByteRate();
}

bool SbDsp::transferring() const {
  std::lock_guard lock(mutex_);
  return transferring_ && !paused_;
}

bool SbDsp::stereoOutput() const {
  std::lock_guard lock(mutex_);
  return Stereo();
}

std::uint8_t SbDsp::mixerRegister(std::uint8_t index) const {
  std::lock_guard lock(mutex_);
  return mixer_.Register(index);
}

std::uint64_t SbDsp::interruptsRaised() const {
  std::lock_guard lock(mutex_);
  return interrupts_;
}

}  // namespace tidemark::platform
