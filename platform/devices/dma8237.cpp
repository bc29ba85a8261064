/*
 * Serves two sides of one controller: the program sets up channels through port reads and writes,
 * and a device drains them with Transfer, which advances the current address and count that the
 * ports read back. The channels, the byte flip-flop and the status flags are shared by both sides,
 * so the port handlers, the getters and Transfer each take the mutex. The register and master
 * clear helpers take no lock themselves, because Write already holds it when it calls them.
 */
#include "platform/devices/dma8237.h"

#include <algorithm>

namespace tidemark::platform {
namespace {

constexpr std::uint16_t kStatus = 0x08;
constexpr std::uint16_t kSingleMask = 0x0A;
constexpr std::uint16_t kMode = 0x0B;
constexpr std::uint16_t kClearFlipFlop = 0x0C;
constexpr std::uint16_t kMasterClear = 0x0D;
constexpr std::uint16_t kClearMasks = 0x0E;
constexpr std::uint16_t kWriteMasks = 0x0F;

constexpr std::uint8_t kModeTransfer = 0x0C;  // bits 2-3: 01 write to memory, 10 read from it
constexpr std::uint8_t kModeRead = 0x08;
constexpr std::uint8_t kModeAutoInit = 0x10;
constexpr std::uint8_t kModeDecrement = 0x20;

}  // namespace

Dma8237::Dma8237(Machine& machine) : machine_(machine), ports_(machine.ports()) {
  const auto read = [this](std::uint16_t port) { return Read(port); };
  const auto write = [this](std::uint16_t port, std::uint8_t v) { Write(port, v); };
  // Programming a channel changes only the controller; a card reads it as it plays.
  ports_.Add(0x00, kWriteMasks, read, write, PortReach::kDevice);
  for (std::uint16_t port : kPagePorts) ports_.Add(port, port, read, write, PortReach::kDevice);
}

bool Dma8237::masked(int channel) const {
  std::lock_guard lock(mutex_);
  return channels_[channel & 3].masked;
}

std::uint8_t Dma8237::mode(int channel) const {
  std::lock_guard lock(mutex_);
  return channels_[channel & 3].mode;
}

std::uint8_t Dma8237::Read(std::uint16_t port) {
  std::lock_guard lock(mutex_);
  for (int ch = 0; ch < kChannels; ++ch) {
    if (port == kPagePorts[ch]) return channels_[ch].page;
  }
  // The port number divided by two is the channel and its low bit picks the count, so port 5 is
  // channel 2's count.
  if (port < kStatus) {
    const Channel& c = channels_[port >> 1];
    const std::uint16_t value = (port & 1) ? c.count : c.address;
    // One flip-flop serves the reads and writes of all four channels, so a lone byte access leaves
    // the next one, on whichever channel, at the high byte.
    const bool high = flipFlopHigh_;
    flipFlopHigh_ = !flipFlopHigh_;
    return static_cast<std::uint8_t>(high ? value >> 8 : value & 0xFF);
  }
  if (port == kStatus) {
    const std::uint8_t s = status_;
    status_ &= 0xF0;  // reading clears the terminal count flags
    return s;
  }
  return 0xFF;
}

void Dma8237::Write(std::uint16_t port, std::uint8_t value) {
  std::lock_guard lock(mutex_);
  for (int ch = 0; ch < kChannels; ++ch) {
    if (port == kPagePorts[ch]) {
      channels_[ch].page = value;
      return;
    }
  }
  if (port < kStatus) {
    WriteRegister(channels_[port >> 1], (port & 1) != 0, value);
    return;
  }
  switch (port) {
    case kSingleMask:
      channels_[value & 3].masked = (value & 4) != 0;
      break;
    case kMode:
      channels_[value & 3].mode = value;
      break;
    case kClearFlipFlop:
      flipFlopHigh_ = false;
      break;
    case kMasterClear:
      MasterClear();
      break;
    case kClearMasks:
      for (Channel& c : channels_) c.masked = false;
      break;
    case kWriteMasks:
      for (int ch = 0; ch < kChannels; ++ch) channels_[ch].masked = (value >> ch & 1) != 0;
      break;
    default:
      break;  // command and request registers: the fixed settings a PC uses
  }
}

// Address and count writes load the base and the current register together.
void Dma8237::WriteRegister(Channel& c, bool count, std::uint8_t value) {
  // A reference, so each write replaces one byte and keeps the other: 0x34 then 0x12 gives 0x1234.
  // The current register is loaded after each byte and holds a half-written value in between.
  std::uint16_t& base = count ? c.baseCount : c.baseAddress;
  base = flipFlopHigh_ ? static_cast<std::uint16_t>((base & 0x00FF) | (value << 8))
                       : static_cast<std::uint16_t>((base & 0xFF00) | value);
  (count ? c.count : c.address) = base;
  flipFlopHigh_ = !flipFlopHigh_;
}

void Dma8237::MasterClear() {
  for (Channel& c : channels_) c.masked = true;
  flipFlopHigh_ = false;
  status_ = 0;
}

std::size_t Dma8237::Transfer(int channel, std::span<std::uint8_t> out) {
  std::lock_guard lock(mutex_);
  Channel& c = channels_[channel & 3];
  if (c.masked || (c.mode & kModeTransfer) != kModeRead) return 0;
  const bool down = (c.mode & kModeDecrement) != 0;
  std::size_t moved = 0;
  while (moved < out.size() && !c.masked) {
    // Within the page the address runs freely and wraps; the page register stays.
    const std::uint32_t room = down ? c.address + 1u : 0x10000u - c.address;
    // Each pass stops at the nearest of three limits: the space left in the output, the block's
    // end (the count register holds bytes minus one) and the 64K page edge. All but the first are
    // at least 1, so the loop always advances.
    const auto n = static_cast<std::uint32_t>(
        std::min<std::size_t>({out.size() - moved, std::size_t{c.count} + 1, room}));
    const std::uint32_t linear = std::uint32_t{c.page} << 16 | c.address;
    if (down) {
      // Going down, the current address is the highest byte of the run, so the run is fetched from
      // its lowest byte and reversed.
      const auto src = machine_.memory().Bytes(linear - (n - 1), n);
      std::reverse_copy(src.begin(), src.end(), out.begin() + static_cast<std::ptrdiff_t>(moved));
      c.address = static_cast<std::uint16_t>(c.address - n);
    } else {
      const auto src = machine_.memory().Bytes(linear, n);
      std::copy(src.begin(), src.end(), out.begin() + static_cast<std::ptrdiff_t>(moved));
      c.address = static_cast<std::uint16_t>(c.address + n);
    }
    moved += n;
    // Tested before the count changes, since a finished block wraps it to 0xFFFF.
    const bool terminal = n == std::uint32_t{c.count} + 1;
    c.count = static_cast<std::uint16_t>(c.count - n);
    if (!terminal) continue;
    status_ |= static_cast<std::uint8_t>(1u << (channel & 3));
    // A reloaded channel stays unmasked and the loop goes on: with a base count of 3, a 10-byte
    // request moves 4, 4 and 2 bytes and leaves the count at 1.
    if (c.mode & kModeAutoInit) {
      c.address = c.baseAddress;
      c.count = c.baseCount;
    } else {
      c.masked = true;
    }
  }
  return moved;
}

}  // namespace tidemark::platform
