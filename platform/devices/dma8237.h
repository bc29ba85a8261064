// The first 8237A DMA controller (channels 0-3, byte transfers) with its page registers:
// channel address and count registers at 0x00-0x07 through the byte flip-flop, status
// (0x08, read), single mask (0x0A), mode (0x0B), clear flip-flop (0x0C), master clear
// (0x0D), clear all masks (0x0E), write all masks (0x0F), and the page registers 0x87,
// 0x83, 0x81, 0x82 for channels 0 to 3.
//
// A device takes bytes with Transfer as it would by holding DREQ: the controller moves
// them from memory in its programmed direction, counts down, sets the channel's terminal
// count flag at the end of the block and then reloads (auto-initialise) or masks the
// channel. Reads of the address and count registers show the values as they run. Verify
// and write-to-memory transfers give a device nothing. Safe from both threads.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <span>

#include "platform/machine/machine.h"

namespace tidemark::platform {

class Dma8237 {
 public:
  static constexpr int kChannels = 4;
  static constexpr std::array<std::uint16_t, kChannels> kPagePorts = {0x87, 0x83, 0x81, 0x82};

  explicit Dma8237(Machine& machine);
  Dma8237(const Dma8237&) = delete;
  Dma8237& operator=(const Dma8237&) = delete;

  // Moves up to out.size() bytes of channel `channel` from memory to the device; returns
  // how many moved (fewer when the channel is masked or a single block ends).
  std::size_t Transfer(int channel, std::span<std::uint8_t> out);

  bool masked(int channel) const;
  std::uint8_t mode(int channel) const;

 private:
  struct Channel {
    std::uint16_t baseAddress = 0;
    std::uint16_t baseCount = 0;
    std::uint16_t address = 0;
    std::uint16_t count = 0;
    std::uint8_t mode = 0;
    std::uint8_t page = 0;
    bool masked = true;
  };
  std::uint8_t Read(std::uint16_t port);
  void Write(std::uint16_t port, std::uint8_t value);
  void WriteRegister(Channel& c, bool count, std::uint8_t value);
  void MasterClear();

  Machine& machine_;
  mutable MachineLock mutex_{machine_.threaded()};
  std::array<Channel, kChannels> channels_{};
  bool flipFlopHigh_ = false;
  std::uint8_t status_ = 0;  // terminal count flags in bits 0-3
  PortClaim ports_;  // last: released before the state its handlers use
};

}  // namespace tidemark::platform
