// Basic vocabulary of the emulated PC: machine time, far pointers, the register file that
// BIOS, DOS and driver calls exchange, and the end of a key wait when the window closes.
#pragma once

#include <cstdint>
#include <limits>

namespace tidemark::platform {

// Machine time, counted in interval-timer input clocks since power-on.
using Clocks = std::int64_t;
inline constexpr Clocks kPitHz = 1'193'182;
inline constexpr Clocks kNever = std::numeric_limits<Clocks>::max();

// Thrown out of a key wait when the user closed the window: nothing will ever be typed,
// so the program leaves through its exit path instead of waiting. Deliberately not a
// std::exception, so that no handler for errors swallows it on its way.
struct ShutdownRequested {};

// A real-mode segment:offset address.
struct FarPtr {
  std::uint16_t offset = 0;
  std::uint16_t segment = 0;

  constexpr std::uint32_t Linear() const { return (std::uint32_t{segment} << 4) + offset; }
  constexpr std::uint32_t Packed() const { return (std::uint32_t{segment} << 16) | offset; }
  static constexpr FarPtr FromPacked(std::uint32_t v) {
    return {static_cast<std::uint16_t>(v), static_cast<std::uint16_t>(v >> 16)};
  }
  friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

// The general registers as a service call sees them. The 8- and 16-bit views are methods
// so that a call reads like its documentation: regs.ah() = 0x09 becomes set_ah(0x09).
struct Regs {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
  std::uint16_t ds = 0, es = 0;
  bool carry = false;

  std::uint16_t ax() const { return Low16(eax); }
  std::uint16_t bx() const { return Low16(ebx); }
  std::uint16_t cx() const { return Low16(ecx); }
  std::uint16_t dx() const { return Low16(edx); }
  std::uint16_t si() const { return Low16(esi); }
  std::uint16_t di() const { return Low16(edi); }
  std::uint8_t ah() const { return High8(eax); }
  std::uint8_t al() const { return static_cast<std::uint8_t>(eax); }
  std::uint8_t bh() const { return High8(ebx); }
  std::uint8_t bl() const { return static_cast<std::uint8_t>(ebx); }
  std::uint8_t ch() const { return High8(ecx); }
  std::uint8_t cl() const { return static_cast<std::uint8_t>(ecx); }
  std::uint8_t dh() const { return High8(edx); }
  std::uint8_t dl() const { return static_cast<std::uint8_t>(edx); }

  void set_ax(std::uint16_t v) { SetLow16(eax, v); }
  void set_bx(std::uint16_t v) { SetLow16(ebx, v); }
  void set_cx(std::uint16_t v) { SetLow16(ecx, v); }
  void set_dx(std::uint16_t v) { SetLow16(edx, v); }
  void set_si(std::uint16_t v) { SetLow16(esi, v); }
  void set_di(std::uint16_t v) { SetLow16(edi, v); }
  void set_ah(std::uint8_t v) { SetHigh8(eax, v); }
  void set_al(std::uint8_t v) { eax = (eax & ~0xFFu) | v; }
  void set_bh(std::uint8_t v) { SetHigh8(ebx, v); }
  void set_bl(std::uint8_t v) { ebx = (ebx & ~0xFFu) | v; }
  void set_ch(std::uint8_t v) { SetHigh8(ecx, v); }
  void set_cl(std::uint8_t v) { ecx = (ecx & ~0xFFu) | v; }
  void set_dh(std::uint8_t v) { SetHigh8(edx, v); }
  void set_dl(std::uint8_t v) { edx = (edx & ~0xFFu) | v; }

 private:
  static std::uint16_t Low16(std::uint32_t r) { return static_cast<std::uint16_t>(r); }
  static std::uint8_t High8(std::uint32_t r) { return static_cast<std::uint8_t>(r >> 8); }
  static void SetLow16(std::uint32_t& r, std::uint16_t v) { r = (r & 0xFFFF0000u) | v; }
  static void SetHigh8(std::uint32_t& r, std::uint8_t v) {
    r = (r & ~0xFF00u) | (std::uint32_t{v} << 8);
  }
};

}  // namespace tidemark::platform
