#include "platform/port_bus.h"

namespace tidemark::platform {

void PortBus::Claim(std::uint16_t first, std::uint16_t last, Reader reader, Writer writer) {
  for (std::uint32_t p = first; p <= last; ++p) slots_[p] = Slot{reader, writer};
}

void PortBus::Release(std::uint16_t first, std::uint16_t last) {
  for (std::uint32_t p = first; p <= last; ++p) slots_[p] = Slot{};
}

std::uint8_t PortBus::In(std::uint16_t port) const {
  const Slot& s = slots_[port];
  return s.reader ? s.reader(port) : 0xFF;
}

void PortBus::Out(std::uint16_t port, std::uint8_t value) const {
  const Slot& s = slots_[port];
  if (s.writer) s.writer(port, value);
}

}  // namespace tidemark::platform
