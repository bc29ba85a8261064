/*
 * Carries out the card operations through selections the card itself remembers: a voice, and a
 * register to read or write. Voice register calls act on whichever voice was selected last, so the
 * caller selects the voice first and nothing may change it in between. Reset, memory upload,
 * output on and silence are built from the same small register helpers. Reset and the upload
 * switch interrupts off around their steps, because an interrupt using the same select ports would
 * redirect the next write.
 */
#include "music/gus/gus_output.h"

#include "music/gus/gus_sequencer.h"

namespace tidemark::music {
namespace {

// Port offsets from the base port.
constexpr std::uint16_t kMixControl = 0x000;
constexpr std::uint16_t kInterruptStatus = 0x006;
constexpr std::uint16_t kVoiceSelect = 0x102;
constexpr std::uint16_t kRegisterSelect = 0x103;
constexpr std::uint16_t kDataLow = 0x104;
constexpr std::uint16_t kDataHigh = 0x105;
constexpr std::uint16_t kBoardControl = 0x106;
constexpr std::uint16_t kMemoryData = 0x107;
constexpr std::uint16_t kCodecIndex = 0x10C;
constexpr std::uint16_t kCodecData = 0x10D;
constexpr std::uint16_t kBoardRevision = 0x506;

constexpr std::uint8_t kOutputOn = 1;   // line in off, line out on
constexpr std::uint8_t kOutputOff = 3;  // both off
constexpr std::uint8_t kResetHold = 0;
constexpr std::uint8_t kResetRun = 1;
constexpr std::uint8_t kResetRunWithOutput = 3;
constexpr std::uint8_t kTwentyFiveVoices = 0xD8;
constexpr std::uint8_t kRampRate3F = 0x3F;
constexpr std::int8_t kFirstMaxRevision = 10;

// Pans of the card voices the music does not use.
constexpr std::uint8_t kSparePans[2] = {2, 13};

}  // namespace

void GusCard::SelectVoice(int voice) {
  machine_.Out(At(kVoiceSelect), static_cast<std::uint8_t>(voice));
}

void GusCard::Write8(std::uint8_t reg, std::uint8_t value) {
  machine_.Out(At(kRegisterSelect), reg);
  machine_.Out(At(kDataHigh), value);
}

void GusCard::Write16(std::uint8_t reg, std::uint16_t value) {
  machine_.Out(At(kRegisterSelect), reg);
  machine_.Out(At(kDataLow), static_cast<std::uint8_t>(value));
  machine_.Out(At(kDataHigh), static_cast<std::uint8_t>(value >> 8));
}

std::uint8_t GusCard::Read8(std::uint8_t reg) {
  machine_.Out(At(kRegisterSelect), reg);
  return machine_.In(At(kDataHigh));
}

std::uint16_t GusCard::Read16(std::uint8_t reg) {
  machine_.Out(At(kRegisterSelect), reg);
  const std::uint8_t low = machine_.In(At(kDataLow));
  return static_cast<std::uint16_t>(low | (machine_.In(At(kDataHigh)) << 8));
}

// The upper 13 address bits go in the first word and the lower 7 at the top of the second. For
// 0x12345 the words are 0x246 and 0x8A00.
void GusCard::WriteAddress(std::uint8_t high_reg, std::uint32_t address) {
  Write16(high_reg, static_cast<std::uint16_t>(address >> 7));
  Write16(static_cast<std::uint8_t>(high_reg + 1),
          static_cast<std::uint16_t>((address & 0x7F) << 9));
}

// Joins the two words again and keeps 16 bits: 0x246 and 0x8A00 give 0x2345. The result suits
// differences within 64 KB, not whole card addresses.
std::uint16_t GusCard::CurrentAddressLow() {
  const std::uint16_t high = Read16(kReadCurrentHigh);
  const std::uint16_t low = Read16(kReadCurrentLow);
  return static_cast<std::uint16_t>((high << 7) | ((low >> 9) & 0x7F));
}

void GusCard::Delay(int reads) {
  for (int i = 0; i < reads; ++i) machine_.In(At(kMixControl));
}

void GusCard::Ramp(std::uint16_t a, std::uint16_t b) {
  Write8(kRampControl, kRampStop);
  std::uint8_t direction = kRampUp;
  // The start register takes the lower level whichever way the ramp runs, and the direction tells
  // the two cases apart. From 0xCFF0 to 0x1000 the start is 0x10, the end 0xCF and the direction
  // down.
  if (a >= b) {
    direction = kRampDown;
    std::swap(a, b);
  }
  Write8(kRampStart, static_cast<std::uint8_t>(a >> 8));
  Write8(kRampEnd, static_cast<std::uint8_t>(b >> 8));
  Write8(kRampControl, direction);
}

// The reads are made for their effect on the card, so the values are dropped.
void GusCard::ClearPending() {
  Read8(kDmaControl);
  Read8(kSamplingControl);
  Read8(kInterruptSource);
}

void GusCard::Reset() {
  machine_.Cli();
  Write8(kResetRegister, kResetHold);
  Delay(10);
  Write8(kResetRegister, kResetRun);
  Delay(10);
  Write8(kDmaControl, 0);
  Write8(kTimerControl, 0);
  Write8(kSamplingControl, 0);
  Write8(kActiveVoices, kTwentyFiveVoices);
  machine_.In(At(kInterruptStatus));
  ClearPending();
  // All 32 voices are stopped, not only the 25 in use, before the output is enabled below.
  for (int v = 31; v >= 0; --v) {
    SelectVoice(v);
    Write8(kVoiceControl, kVoiceStop);
    Write8(kRampControl, kRampStop);
    Delay(10);
  }
  ClearPending();
  Write8(kResetRegister, kResetRunWithOutput);
  for (int v = 0; v < kCardVoices; ++v) {
    SelectVoice(v);
    Write8(kRampRate, kRampRate3F);
    Write16(kCurrentVolume, kGusSilence);
    Delay(10);
  }
  // Older boards have no revision register and answer 0xFF (-1).
  const auto revision = static_cast<std::int8_t>(machine_.In(At(kBoardRevision)));
  if (revision >= kFirstMaxRevision) SetUpMaxCodec();
  machine_.Sti();
}

// The GUS MAX: the board control names where the codec sits, then the codec's mixer takes
// the synthesizer on its first auxiliary input (8 attenuation steps, not muted) and passes
// its output unattenuated.
void GusCard::SetUpMaxCodec() {
  // At base port 0x220 the codec index port is 0x32C; its low byte 0x2C gives 2, so 0x42 is
  // written.
  const auto codec_low = static_cast<std::uint8_t>(At(kCodecIndex));
  machine_.Out(At(kBoardControl), static_cast<std::uint8_t>(0x40 | (codec_low >> 4)));
  constexpr std::uint8_t kSettings[][2] = {{2, 8}, {3, 8}, {6, 0}, {7, 0}};
  for (const auto& [index, value] : kSettings) {
    machine_.Out(At(kCodecIndex), index);
    machine_.Out(At(kCodecData), value);
  }
}

void GusCard::WriteMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Interrupts go off at each even index and on after the odd one, or after the last byte of an
    // odd count. A long upload thus holds interrupts back for two bytes at most.
    if (i % 2 == 0) machine_.Cli();
    Write16(kMemoryLow, static_cast<std::uint16_t>(address));
    Write8(kMemoryHigh, static_cast<std::uint8_t>(address >> 16));
    machine_.Out(At(kMemoryData), bytes[i]);
    ++address;
    if (i % 2 == 1 || i + 1 == bytes.size()) machine_.Sti();
  }
}

void GusCard::OutputOn() {
  for (int v = 0; v < kCardVoices; ++v) {
    SelectVoice(v);
    Write8(kPanPosition, v < kMaxChannels ? GusSequencer::kStartPans[static_cast<std::size_t>(v)]
                                          : kSparePans[v % 2]);
  }
  machine_.Out(At(kMixControl), kOutputOn);
}

// The line goes off before the voices stop. Card memory is untouched, but OutputOn is needed
// before anything is heard again.
void GusCard::Silence() {
  machine_.Out(At(kMixControl), kOutputOff);
  for (int v = kCardVoices - 1; v >= 0; --v) {
    SelectVoice(v);
    Write8(kVoiceControl, kVoiceStop);
    Write8(kRampControl, kRampStop);
  }
}

}  // namespace tidemark::music
