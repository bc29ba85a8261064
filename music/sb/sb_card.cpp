#include "music/sb/sb_card.h"

namespace tidemark::music {
namespace {

constexpr std::uint16_t kMixerIndex = 0x4;
constexpr std::uint16_t kMixerData = 0x5;
constexpr std::uint16_t kDspReset = 0x6;
constexpr std::uint16_t kDspReadData = 0xA;
constexpr std::uint16_t kDspWrite = 0xC;
constexpr std::uint16_t kDspReadStatus = 0xE;

constexpr std::uint16_t kDmaSingleMask = 0x0A;
constexpr std::uint16_t kDmaMode = 0x0B;
constexpr std::uint16_t kDmaClearFlipFlop = 0x0C;
constexpr std::uint16_t kDmaMasterClear = 0x0D;
// Single transfer, address increment, auto-initialise, read from memory to the card.
constexpr std::uint8_t kDmaAutoInitPlayback = 0x58;

constexpr std::uint16_t kClocksPerMs = 0x4A9;  // 1,193
constexpr int kPollsPerMs = 500'000;

}  // namespace

// Kept: the low byte is taken after the stereo shift, as the original does; it differs
// from the byte of the whole time constant only below about 3,900 Hz, under the setup
// screen's rates.
std::uint8_t TimeConstant(std::uint16_t rate, bool stereo) {
  const std::uint32_t quotient = rate == 0 ? 0 : 1'000'000u / rate;
  return static_cast<std::uint8_t>(256 - ((quotient >> (stereo ? 1 : 0)) & 0xFF));
}

SbCard::SbCard(platform::MachineInterface& machine) : machine_(machine) {
  handler_ = machine_.routines().Add("sb card interrupt", [this](platform::Regs&) {
    CardInterrupt();
  });
  saved_ = handler_;
}

void SbCard::WaitMs(int n) {
  // The count falls; the 16-bit difference is the time gone (a reload shortens it).
  machine_.WaitOnTimer(n, kClocksPerMs, kPollsPerMs);
}

void SbCard::DspWrite(std::uint8_t value) {
  for (int poll = 0; poll < 4096; ++poll) {
    if ((machine_.In(Port(kDspWrite)) & 0x80) == 0) break;
  }
  machine_.Out(Port(kDspWrite), value);  // ready or not
}

std::uint8_t SbCard::DspRead() {
  std::uint8_t value = 0xAA;
  for (int poll = 0; poll < 65'535 && value == 0xAA; ++poll) value = machine_.In(Port(kDspReadData));
  return value;
}

void SbCard::MixerWrite(std::uint8_t index, std::uint8_t value) {
  machine_.Out(Port(kMixerIndex), index);
  machine_.Out(Port(kMixerData), value);
}

void SbCard::SetupMixerChip() {
  MixerWrite(0x22, 0xFF);  // master volume
  MixerWrite(0x04, 0xFF);  // voice volume
  MixerWrite(0x0E, settings.stereo ? 0x02 : 0x00);
  stereo_ = settings.stereo;
}

void SbCard::ResetPulse() {
  machine_.Out(Port(kDspReset), 1);
  WaitMs(4);
  machine_.Out(Port(kDspReset), 0);
  WaitMs(120);
}

void SbCard::HaltCard() {
  // Kept: the form follows stereo_, which only the mixer chip's set-up sets, so the first
  // reset on a stereo setting halts the card in mono form, as the original does.
  if (!stereo_) {
    // Kept: the channel is written with its mask bit clear (unmasking it), as the original
    // does; the DSP's halt that follows stops the transfer all the same.
    machine_.Out(kDmaSingleMask, static_cast<std::uint8_t>(settings.dmaChannel & 3));
    DspWrite(0xD0);  // halt 8-bit DMA
  } else {
    MixerWrite(0x22, 0);
    MixerWrite(0x04, 0);
    ResetPulse();
  }
  DspWrite(0xD3);  // speaker off
  WaitMs(240);
}

bool SbCard::ResetCard() {
  HaltCard();
  machine_.Out(kDmaMasterClear, 0);
  SetupMixerChip();
  ResetPulse();
  if ((machine_.In(Port(kDspReadStatus)) & 0x80) == 0) return false;
  if (machine_.In(Port(kDspReadData)) != 0xAA) return false;
  DspWrite(0xE1);
  dspMajor_ = DspRead();
  DspRead();  // minor version, not kept
  DspWrite(0xD1);  // speaker on
  WaitMs(120);
  return true;
}

void SbCard::ProgramRate() {
  if (dspMajor_ < 4) {
    DspWrite(0x40);
    DspWrite(TimeConstant(settings.rate, stereo_));
  } else {
    DspWrite(0x41);
    DspWrite(static_cast<std::uint8_t>(settings.rate >> 8));
    DspWrite(static_cast<std::uint8_t>(settings.rate & 0xFF));
  }
}

void SbCard::ProgramDma(std::uint32_t ring_start, std::uint16_t ring_size) {
  const std::uint8_t ch = settings.dmaChannel & 3;
  const auto page = static_cast<std::uint8_t>(ring_start >> 16 & 0x0F);
  ringLow_ = static_cast<std::uint16_t>(ring_start & 0xFFFF);
  const auto count = static_cast<std::uint16_t>(ring_size - 1);
  const auto address_port = static_cast<std::uint16_t>(2 * ch);
  const auto count_port = static_cast<std::uint16_t>(2 * ch + 1);
  machine_.Out(kDmaSingleMask, static_cast<std::uint8_t>(ch | 4));
  machine_.Out(kDmaMode, static_cast<std::uint8_t>(kDmaAutoInitPlayback | ch));
  machine_.Out(kDmaClearFlipFlop, 0);
  machine_.Out(address_port, static_cast<std::uint8_t>(ringLow_ & 0xFF));
  machine_.Out(address_port, static_cast<std::uint8_t>(ringLow_ >> 8));
  machine_.Out(count_port, static_cast<std::uint8_t>(count & 0xFF));
  machine_.Out(count_port, static_cast<std::uint8_t>(count >> 8));
  machine_.Out(kPagePorts[ch], page);
  machine_.Out(kDmaSingleMask, ch);
}

void SbCard::StartCardOutput() {
  if (!stereo_) {
    for (std::uint8_t b : {0x14, 0xF0, 0xFF}) DspWrite(b);  // single cycle, 65,521 bytes
  } else if (dspMajor_ < 4) {
    for (std::uint8_t b : {0x48, 0xF0, 0xFF, 0x90}) DspWrite(b);  // high-speed auto-init
  } else {
    for (std::uint8_t b : {0xC6, 0x20, 0xF0, 0xFF}) DspWrite(b);  // auto-init, stereo unsigned
  }
}

std::uint16_t SbCard::ReadPlayOffset() {
  const auto address_port = static_cast<std::uint16_t>(2 * (settings.dmaChannel & 3));
  machine_.Out(kDmaClearFlipFlop, 0);
  const std::uint8_t low = machine_.In(address_port);
  const auto current = static_cast<std::uint16_t>(low | machine_.In(address_port) << 8);
  return static_cast<std::uint16_t>((current - ringLow_) & 0xFFFE);
}

void SbCard::CardInterrupt() {
  machine_.In(Port(kDspReadStatus));  // acknowledge
  if (!stereo_) {
    for (std::uint8_t b : {0x14, 0xF0, 0xFF}) DspWrite(b);
  }
  if (settings.irqLine >= 8) machine_.Out(0xA0, 0x20);
  machine_.Out(0x20, 0x20);
}

std::uint8_t SbCard::Vector() const {
  const std::uint8_t irq = settings.irqLine & 0x0F;
  return static_cast<std::uint8_t>(irq < 8 ? 8 + irq : 0x70 + irq - 8);
}

void SbCard::ToggleHook() {
  const std::uint8_t irq = settings.irqLine & 0x0F;
  const std::uint16_t mask_port = irq < 8 ? 0x21 : 0xA1;
  const auto bit = static_cast<std::uint8_t>(1u << (irq & 7));
  const std::uint8_t mask = machine_.In(mask_port);
  hooked_ = !hooked_;
  machine_.Out(mask_port, static_cast<std::uint8_t>(hooked_ ? mask & ~bit : mask | bit));
  const platform::FarPtr current = machine_.GetVector(Vector());
  machine_.SetVector(Vector(), saved_);
  saved_ = current;
}

}  // namespace tidemark::music
