/*
 * Takes the largest free extended-memory block through the XMS driver, cuts the fixed buffers from
 * its start and hands out the rest by moving a pointer upward. Take has to succeed before the
 * layout or Allocate is used, because it sets both the buffer addresses and the first free byte.
 * Release undoes whatever Take recorded, even when Take returned false.
 */
#include "app/arena.h"

#include <cstring>

namespace tidemark::app {
namespace {

constexpr std::uint32_t RoundUp16(std::uint32_t a) {
  return (a + 15u) & ~15u;
}

}  // namespace

// From a 16-byte aligned base the buffers take 1,835,728 bytes, so kArenaRequirement leaves
// 1,091,272 bytes for Allocate.
ArenaLayout LayOutArena(std::uint32_t base, std::uint32_t& top) {
  ArenaLayout l;
  l.textureWindow = RoundUp16(base);
  l.sineTable = l.textureWindow + 65'536;
  l.divisionTable = RoundUp16(l.sineTable + 1'284);
  l.basePalette = l.divisionTable + 1'048'576;
  l.blendTable = RoundUp16(l.basePalette + 768);
  l.borderImage = RoundUp16(l.blendTable + 65'536);
  l.streakImage = RoundUp16(l.borderImage + 64'000);
  l.clipVertexPool = l.streakImage + 64'000;
  l.depthBuckets = l.clipVertexPool + 48 * 36;
  top = l.depthBuckets + 32 * 16'384;
  return l;
}

bool LinearArena::FindDriver() {
  platform::Regs r;
  r.set_ax(0x4300);
  m_.Int(0x2F, r);
  if (r.al() != 0x80) return false;
  r.set_ax(0x4310);
  m_.Int(0x2F, r);
  driver_ = platform::FarPtr{r.bx(), r.es};
  return true;
}

std::uint16_t LinearArena::Call(std::uint8_t function, platform::Regs& regs) {
  regs.set_ah(function);
  m_.CallFar(driver_, regs);
  return regs.ax();
}

bool LinearArena::Take() {
  platform::Regs r;
  if (!FindDriver() || (Call(0x00, r) >> 8) < 2) return false;
  Call(0x05, r);  // local A20 enable
  r = {};
  const std::uint16_t kb = Call(0x08, r);
  r = {};
  r.set_dx(kb);
  if (Call(0x09, r) != 1) return false;
  // Recorded before the lock, so that Release can still free the block when locking fails.
  handle_ = r.dx();
  r = {};
  r.set_dx(handle_);
  if (Call(0x0C, r) != 1) return false;
  locked_ = true;
  base_ = (std::uint32_t{r.dx()} << 16) | r.bx();
  end_ = base_ + std::uint32_t{kb} * 1024;
  std::memset(m_.memory().Pointer(base_, end_ - base_), 0, end_ - base_);
  layout_ = LayOutArena(base_, top_);
  // The fixed requirement is the only guard; ArenaTop is never compared with ArenaEnd.
  return base_ + kArenaRequirement <= end_;
}

std::uint32_t LinearArena::Allocate(std::uint32_t size) {
  const std::uint32_t at = top_;
  top_ += size;
  return at;
}

bool LinearArena::Release() {
  if (!handle_) return false;
  platform::Regs r;
  if (locked_) {
    // XMS refuses to free a locked block, so the unlock comes first.
    r.set_dx(handle_);
    Call(0x0D, r);
    locked_ = false;
  }
  r = {};
  r.set_dx(handle_);
  Call(0x0A, r);
  handle_ = 0;
  return true;
}

}  // namespace tidemark::app
