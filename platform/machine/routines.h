// Code that interrupt vectors and far calls can point at. Real code would live at a
// segment:offset; here each routine (a BIOS service, a DOS handler, the program's own
// interrupt handlers, a driver entry point) gets a unique far address in a reserved
// segment, so the program can store, compare and exchange vectors as the original does.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/machine/machine_lock.h"
#include <unordered_map>

#include "platform/machine/types.h"

namespace tidemark::platform {

using Routine = std::function<void(Regs&)>;

class RoutineTable {
 public:
  // `shared`: whether another thread may call in (see MachineLock).
  explicit RoutineTable(bool shared = true) : mutex_(shared) {}

  // The segment that holds every routine's address; nothing else lives there.
  static constexpr std::uint16_t kSegment = 0xF000;

  // Gives `routine` a far address. `name` is kept for diagnostics.
  FarPtr Add(const char* name, Routine routine);
  // Calls the routine at `address`; false when nothing lives there.
  bool Call(FarPtr address, Regs& regs) const;
  const char* NameOf(FarPtr address) const;

 private:
  struct Entry {
    const char* name;
    Routine routine;
  };
  mutable MachineLock mutex_;
  std::unordered_map<std::uint32_t, Entry> entries_;
  std::uint16_t next_offset_ = 0x0100;
};

}  // namespace tidemark::platform
