/*
 * Routes each port read and write to the handlers of the range that holds the port. Ranges stay in
 * claim order and are searched from the newest back, so a later claim hides an earlier one it
 * overlaps until it is released. PortClaim collects the ids of its claims and gives them back,
 * newest first, when it is destroyed.
 */
#include "platform/port_bus.h"

#include <algorithm>

namespace tidemark::platform {

PortBus::RangeId PortBus::Claim(std::uint16_t first, std::uint16_t last, Reader reader,
                                Writer writer) {
  std::lock_guard lock(exclusion_);
  const RangeId id = next_id_++;
  ranges_.push_back(Range{id, first, last, std::move(reader), std::move(writer)});
  return id;
}

void PortBus::Release(RangeId id) {
  std::lock_guard lock(exclusion_);
  std::erase_if(ranges_, [id](const Range& r) { return r.id == id; });
}

const PortBus::Range* PortBus::Owner(std::uint16_t port) const {
  const auto it = std::find_if(ranges_.rbegin(), ranges_.rend(), [port](const Range& r) {
    return r.first <= port && port <= r.last;
  });
  return it == ranges_.rend() ? nullptr : &*it;
}

std::uint8_t PortBus::In(std::uint16_t port) const {
  const Range* r = Owner(port);
  // A found range without a reader also reads as 0xFF; an older range beneath it is not tried.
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
                    PortBus::Writer writer) {
  ranges_.push_back(bus_.Claim(first, last, std::move(reader), std::move(writer)));
}

}  // namespace tidemark::platform
