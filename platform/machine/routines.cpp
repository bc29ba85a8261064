/*
 * Hands out far addresses for host functions and runs the function found at an address. The lock
 * covers the table but not the running routine, which may therefore call back into the table.
 */
#include "platform/machine/routines.h"

#include <cstdio>
#include <cstdlib>

namespace tidemark::platform {

FarPtr RoutineTable::Add(const char* name, Routine routine) {
  std::lock_guard lock(mutex_);
  if (next_offset_ > 0xFFF0) {
    std::fprintf(stderr, "tidemark: internal error: routine table full\n");
    std::abort();
  }
  const FarPtr address{next_offset_, kSegment};
  next_offset_ = static_cast<std::uint16_t>(next_offset_ + 0x10);
  // Only the pointer is kept of name, so its text must outlive the table.
  entries_.emplace(address.Packed(), Entry{name, std::move(routine)});
  return address;
}

bool RoutineTable::Call(FarPtr address, Regs& regs) const {
  // Entries are never removed and map nodes never move, so the routine can run unlocked.
  const Routine* routine = nullptr;
  {
    std::lock_guard lock(mutex_);
    // The exact pair must match: F001:0100 is the same linear address as F000:0110 but a different
    // key.
    const auto it = entries_.find(address.Packed());
    if (it == entries_.end()) return false;
    routine = &it->second.routine;
  }
  (*routine)(regs);
  return true;
}

const char* RoutineTable::NameOf(FarPtr address) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(address.Packed());
  return it == entries_.end() ? "?" : it->second.name;
}

}  // namespace tidemark::platform
