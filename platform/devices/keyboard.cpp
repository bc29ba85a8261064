/*
 * Queues the bytes of each key event with their time and offers them one at a time: RunEvent moves
 * the front byte to data_ and raises the IRQ, and ReadData frees the slot for the next.
 */
#include "platform/devices/keyboard.h"

#include "platform/machine/machine.h"

namespace tidemark::platform {
namespace {

constexpr std::uint16_t kDataPort = 0x60;
constexpr int kIrq = 1;
constexpr std::uint8_t kExtendedPrefix = 0xE0;
constexpr std::uint8_t kReleaseBit = 0x80;

}  // namespace

KeyboardController::KeyboardController(Machine& machine)
    : machine_(machine), ports_(machine.ports()) {
  ports_.Add(kDataPort, kDataPort, [this](std::uint16_t) { return ReadData(); }, {});
  machine_.AddMainDevice(*this);
}

void KeyboardController::KeyEvent(std::uint8_t scan_code, bool extended, bool pressed) {
  const Clocks now = machine_.Now();
  if (extended) pending_.push_back({kExtendedPrefix, now});
  // Scan code 0x1E gives 0x1E on press and 0x9E on release.
  const std::uint8_t code = scan_code & static_cast<std::uint8_t>(~kReleaseBit);
  pending_.push_back({static_cast<std::uint8_t>(pressed ? code : code | kReleaseBit), now});
  machine_.Reschedule();
}

Clocks KeyboardController::NextEventAt() const {
  // RunEvent takes front() unchecked, so it may run only after a time other than kNever.
  if (pending_.empty() || output_full_) return kNever;
  return pending_.front().at;
}

void KeyboardController::RunEvent() {
  data_ = pending_.front().value;
  pending_.pop_front();
  output_full_ = true;
  machine_.pic().Raise(kIrq);
}

std::uint8_t KeyboardController::ReadData() {
  output_full_ = false;
  return data_;
}

}  // namespace tidemark::platform
