// LinearArena: the one large extended-memory block every big table and image lives in,
// taken from the XMS driver at start-up, laid out with fixed buffers, then handed out by
// a bump pointer that only grows. Addresses are 32-bit linear addresses.
#pragma once

#include <cstdint>

#include "platform/machine/machine_interface.h"

namespace tidemark::app {

inline constexpr std::uint32_t kArenaRequirement = 2'927'000;  // 0x2CA998

// The fixed buffers, in layout order.
struct ArenaLayout {
  std::uint32_t textureWindow = 0;   // 65,536 bytes, holds the LightMap
  std::uint32_t sineTable = 0;       // 641 int16 entries plus 2 spare bytes
  std::uint32_t divisionTable = 0;   // 1,048,576 bytes
  std::uint32_t basePalette = 0;     // 768 bytes, the palette copy
  std::uint32_t blendTable = 0;      // 65,536 bytes
  std::uint32_t borderImage = 0;     // 64,000 bytes
  std::uint32_t streakImage = 0;     // 64,000 bytes
  std::uint32_t clipVertexPool = 0;  // 48 MeshVertex records of 36 bytes
  std::uint32_t depthBuckets = 0;    // 32 buckets of 16,384 bytes
};

// Lays the fixed buffers out from `base`; returns the layout and the first free byte.
ArenaLayout LayOutArena(std::uint32_t base, std::uint32_t& top);

class LinearArena {
 public:
  explicit LinearArena(platform::MachineInterface& machine) : m_(machine) {}

  // Finds the driver, takes the largest free block, zero-fills it and lays it out. False
  // when there is no usable driver or the block is smaller than kArenaRequirement; the
  // caller prints "Brak XMS". A block already taken stays recorded for Release.
  bool Take();
  // Takes `size` bytes at ArenaTop.
  std::uint32_t Allocate(std::uint32_t size);
  // Unlocks and frees the block, if one was taken; whether there was one.
  bool Release();

  bool taken() const { return handle_ != 0; }
  std::uint32_t ArenaBase() const { return base_; }
  std::uint32_t ArenaEnd() const { return end_; }
  std::uint32_t ArenaTop() const { return top_; }
  const ArenaLayout& layout() const { return layout_; }

 private:
  bool FindDriver();
  std::uint16_t Call(std::uint8_t function, platform::Regs& regs);

  platform::MachineInterface& m_;
  platform::FarPtr driver_{};
  std::uint16_t handle_ = 0;
  bool locked_ = false;
  std::uint32_t base_ = 0;
  std::uint32_t end_ = 0;
  std::uint32_t top_ = 0;
  ArenaLayout layout_{};
};

}  // namespace tidemark::app
