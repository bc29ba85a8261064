/*
 * Packs names, handles and buffers into registers and maps the carry flag to an empty optional or
 * false. Every DOS call goes through Files::Call, the one place that issues the interrupt and
 * records the error code. Names and buffers travel as far pointers; their bytes are not touched
 * here.
 */
#include "dosapi/files.h"

namespace tidemark::dosapi {
namespace {

platform::Regs WithName(platform::FarPtr name) {
  platform::Regs r;
  r.ds = name.segment;
  r.set_dx(name.offset);
  return r;
}

// DOS takes a transfer buffer in DS:DX, the same pair that holds a name, so WithName fills that
// half.
platform::Regs WithTransfer(std::uint16_t handle, platform::FarPtr buffer, std::uint16_t count) {
  platform::Regs r = WithName(buffer);
  r.set_bx(handle);
  r.set_cx(count);
  return r;
}

// For services that answer in AX. With carry set AX holds an error code, which must not pass for a
// handle or a count.
std::optional<std::uint16_t> AxUnlessCarry(const platform::Regs& r) {
  if (r.carry) return std::nullopt;
  return r.ax();
}

}  // namespace

platform::Regs Files::Call(std::uint8_t function, platform::Regs regs) {
  regs.set_ah(function);
  // Set, so that with no DOS behind the vector a call never looks like success.
  regs.carry = true;
  m_.Int(0x21, regs);
  // A later success leaves the old code in place, so LastError has meaning only after a failure.
  // Close returns nothing, so this is the only trace of its failing.
  if (regs.carry) lastError_ = regs.ax();
  return regs;
}

std::optional<std::uint16_t> Files::Open(platform::FarPtr name, std::uint8_t mode) {
  platform::Regs r = WithName(name);
  r.set_al(mode);
  return AxUnlessCarry(Call(0x3D, r));
}

std::optional<std::uint16_t> Files::Create(platform::FarPtr name) {
  platform::Regs r = WithName(name);
  r.set_cx(0);
  return AxUnlessCarry(Call(0x3C, r));
}

void Files::Close(std::uint16_t handle) {
  platform::Regs r;
  r.set_bx(handle);
  Call(0x3E, r);
}

std::optional<std::uint16_t> Files::Read(std::uint16_t handle, platform::FarPtr buffer,
                                         std::uint16_t count) {
  // A result of 0 is a success, not an empty optional: DOS reports the end of the file that way.
  return AxUnlessCarry(Call(0x3F, WithTransfer(handle, buffer, count)));
}

std::optional<std::uint16_t> Files::Write(std::uint16_t handle, platform::FarPtr buffer,
                                          std::uint16_t count) {
  // DOS reports a full disk as a short count without carry, so the caller has to compare the
  // result with `count`.
  return AxUnlessCarry(Call(0x40, WithTransfer(handle, buffer, count)));
}

std::optional<std::uint32_t> Files::Seek(std::uint16_t handle, std::uint8_t origin,
                                         std::uint32_t offset) {
  platform::Regs r;
  r.set_al(origin);
  r.set_bx(handle);
  // The offset goes out as CX:DX and the position returns as DX:AX: 0x00012345 is sent as CX
  // 0001h, DX 2345h.
  r.set_cx(static_cast<std::uint16_t>(offset >> 16));
  r.set_dx(static_cast<std::uint16_t>(offset));
  r = Call(0x42, r);
  if (r.carry) return std::nullopt;
  return (std::uint32_t{r.dx()} << 16) | r.ax();
}

bool Files::Delete(platform::FarPtr name) {
  return !Call(0x41, WithName(name)).carry;
}

bool Files::Rename(platform::FarPtr from, platform::FarPtr to) {
  platform::Regs r = WithName(from);
  r.es = to.segment;
  r.set_di(to.offset);
  return !Call(0x56, r).carry;
}

}  // namespace tidemark::dosapi
