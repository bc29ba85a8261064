/*
 * Gives each I/O port to the newest claim that covers it and passes reads and writes to that
 * claim's handlers. owner_ holds indexes into ranges_, so the two must change together, under
 * exclusion_.
 */
#include "platform/machine/port_bus.h"

#include <algorithm>

namespace tidemark::platform {

PortBus::RangeId PortBus::Claim(std::uint16_t first, std::uint16_t last, Reader reader,
                                Writer writer, PortReach reach) {
  std::lock_guard lock(exclusion_);
  const RangeId id = next_id_++;
  ranges_.push_back(Range{id, first, last, std::move(reader), std::move(writer), reach});
  Cover(ranges_.size() - 1);
  return id;
}

void PortBus::Release(RangeId id) {
  std::lock_guard lock(exclusion_);
  std::erase_if(ranges_, [id](const Range& r) { return r.id == id; });
  // Later ranges moved down one place: rebuild, the earliest claim first.
  std::fill(owner_.begin(), owner_.end(), kUnclaimed);
  // Where claims overlap, the later one overwrites the earlier; ports that only the released range
  // covered stay unclaimed.
  for (std::size_t i = 0; i < ranges_.size(); ++i) Cover(i);
}

void PortBus::Cover(std::size_t i) {
  const Range& r = ranges_[i];
  if (r.last < r.first) return;  // covers no port
  // std::fill stops before its end, hence the + 1. r.last is promoted to int, so 0xFFFF gives
  // 0x10000 and not 0.
  std::fill(owner_.begin() + r.first, owner_.begin() + r.last + 1, static_cast<std::uint16_t>(i));
}

std::uint8_t PortBus::In(std::uint16_t port) const {
  const Range* r = Owner(port);
  return r && r->reader ? r->reader(port) : std::uint8_t{0xFF};
}

void PortBus::Out(std::uint16_t port, std::uint8_t value) const {
  const Range* r = Owner(port);
  if (r && r->writer) r->writer(port, value);
}

PortClaim::~PortClaim() {
  for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it) bus_.Release(*it);
}

void PortClaim::Add(std::uint16_t first, std::uint16_t last, PortBus::Reader reader,
                    PortBus::Writer writer, PortReach reach) {
  ranges_.push_back(bus_.Claim(first, last, std::move(reader), std::move(writer), reach));
}

}  // namespace tidemark::platform
