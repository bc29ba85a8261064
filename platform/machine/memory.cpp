#include "platform/machine/memory.h"

#include <cstdio>
#include <cstdlib>

namespace tidemark::platform {

PhysicalMemory::PhysicalMemory(std::uint32_t extended_bytes)
    : conventional_(kConventionalSize, 0), extended_(extended_bytes, 0) {}

std::span<std::uint8_t> PhysicalMemory::Bytes(std::uint32_t linear, std::uint32_t size) {
  const std::uint64_t end = std::uint64_t{linear} + size;
  if (end <= kConventionalSize) return {conventional_.data() + linear, size};
  if (linear >= kExtendedBase && end <= kExtendedBase + std::uint64_t{extended_.size()}) {
    return {extended_.data() + (linear - kExtendedBase), size};
  }
  std::fprintf(stderr, "tidemark: internal error: memory access 0x%X+%u outside installed memory\n",
               linear, size);
  std::abort();
}

std::uint16_t PhysicalMemory::Read16(std::uint32_t linear) {
  std::uint16_t v;
  std::memcpy(&v, Pointer(linear, 2), 2);
  return v;
}

std::uint32_t PhysicalMemory::Read32(std::uint32_t linear) {
  std::uint32_t v;
  std::memcpy(&v, Pointer(linear, 4), 4);
  return v;
}

void PhysicalMemory::Write16(std::uint32_t linear, std::uint16_t v) {
  std::memcpy(Pointer(linear, 2), &v, 2);
}

void PhysicalMemory::Write32(std::uint32_t linear, std::uint32_t v) {
  std::memcpy(Pointer(linear, 4), &v, 4);
}

}  // namespace tidemark::platform
