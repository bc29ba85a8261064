// The machine's physical memory: 1 MiB of conventional memory (vector table, BIOS data,
// DOS blocks, VGA windows) and the extended memory that the XMS driver hands out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace tidemark::platform {

// Zeroed bytes that a run touches nearly whole: on Linux a mapping of their own, in huge
// pages where the kernel gives them on request (a handful of page faults for the 17 MiB of
// the machine's memory instead of over 4,000, a sixth of a headless run's start); elsewhere
// a plain zeroed allocation. Throws std::bad_alloc when there is no room.
class ZeroedBytes {
 public:
  explicit ZeroedBytes(std::size_t size);
  ~ZeroedBytes();
  ZeroedBytes(const ZeroedBytes&) = delete;
  ZeroedBytes& operator=(const ZeroedBytes&) = delete;

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapping_ = nullptr;  // what to unmap (or free)
};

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
  ZeroedBytes conventional_;
  ZeroedBytes extended_;
};

}  // namespace tidemark::platform
