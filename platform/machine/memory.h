// The machine's physical memory: 1 MiB of conventional memory (vector table, BIOS data,
// DOS blocks, VGA windows) and the extended memory that the XMS driver hands out.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace tidemark::platform {

class PhysicalMemory {
 public:
  static constexpr std::uint32_t kConventionalSize = 0x100000;
  // Extended memory starts past the high memory area, as a real XMS block would.
  static constexpr std::uint32_t kExtendedBase = 0x110000;

  explicit PhysicalMemory(std::uint32_t extended_bytes);

  // A view of `size` bytes at a linear address; aborts the run with a clear message when
  // the range leaves the installed memory (a program bug, never an input problem).
  std::span<std::uint8_t> Bytes(std::uint32_t linear, std::uint32_t size);
  std::uint8_t* Pointer(std::uint32_t linear, std::uint32_t size) {
    return Bytes(linear, size).data();
  }

  std::uint8_t Read8(std::uint32_t linear) { return *Pointer(linear, 1); }
  std::uint16_t Read16(std::uint32_t linear);
  std::uint32_t Read32(std::uint32_t linear);
  void Write8(std::uint32_t linear, std::uint8_t v) { *Pointer(linear, 1) = v; }
  void Write16(std::uint32_t linear, std::uint16_t v);
  void Write32(std::uint32_t linear, std::uint32_t v);

  std::uint32_t extended_size() const { return static_cast<std::uint32_t>(extended_.size()); }

 private:
  std::vector<std::uint8_t> conventional_;
  std::vector<std::uint8_t> extended_;
};

}  // namespace tidemark::platform
