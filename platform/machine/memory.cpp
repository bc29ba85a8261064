/*
 * Backs the machine's memory with two zeroed blocks and turns linear addresses into host pointers.
 * Each read and write goes through one range check in Bytes, which picks the conventional or the
 * extended block, or aborts. How a block is obtained depends on the platform, and its destructor
 * must give it back the same way.
 */
#include "platform/machine/memory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define TIDEMARK_HUGE_PAGES 1
#endif

namespace tidemark::platform {

#if TIDEMARK_HUGE_PAGES
namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace

// Anonymous pages read as zero. The mapping is a huge page longer than asked, so the bytes
// can start on a huge page's boundary, where the kernel can back them whole.
ZeroedBytes::ZeroedBytes(std::size_t size) : size_(size) {
  if (size == 0) return;
  mapping_ = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) {
    mapping_ = nullptr;
    throw std::bad_alloc();
  }
  const auto at = reinterpret_cast<std::uintptr_t>(mapping_);
  // Rounds up to the next 2 MiB boundary: a mapping at 0x7F0000101000 gives data_ 0x7F0000200000.
  // The shift is always below kHugePage, so size bytes still fit.
  data_ = reinterpret_cast<std::uint8_t*>((at + kHugePage - 1) & ~(kHugePage - 1));
  ::madvise(data_, size, MADV_HUGEPAGE);  // a request: refused, the pages are plain ones
}

ZeroedBytes::~ZeroedBytes() {
  if (mapping_) ::munmap(mapping_, size_ + kHugePage);
}
#else
ZeroedBytes::ZeroedBytes(std::size_t size) : size_(size) {
  // calloc may return null for zero bytes, which the check below would take for a lack of memory.
  if (size == 0) return;
  mapping_ = std::calloc(size, 1);
  if (!mapping_) throw std::bad_alloc();
  data_ = static_cast<std::uint8_t*>(mapping_);
}

ZeroedBytes::~ZeroedBytes() {
  std::free(mapping_);
}
#endif

PhysicalMemory::PhysicalMemory(std::uint32_t extended_bytes)
    : conventional_(kConventionalSize), extended_(extended_bytes) {}

std::span<std::uint8_t> PhysicalMemory::Bytes(std::uint32_t linear, std::uint32_t size) {
  // Summed in 64 bits: in 32, 0xFFFFFFFF + 2 would wrap to 1 and pass as conventional memory.
  const std::uint64_t end = std::uint64_t{linear} + size;
  if (end <= kConventionalSize) return {conventional_.data() + linear, size};
  // The 64 KiB between the two blocks belong to neither, so a range that touches them aborts.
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
