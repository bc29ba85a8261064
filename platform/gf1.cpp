/*
 * Claims the five ports from base+0x103 to base+0x107 and turns accesses to them into reads and
 * writes of a byte array. A program selects an address register, writes its value low byte first,
 * then moves one byte through the memory port. The address stays put between accesses, so the
 * program must set it again to reach another byte.
 */
#include "platform/gf1.h"

namespace tidemark::platform {
namespace {

constexpr std::uint16_t kRegisterSelect = 0x103;
constexpr std::uint16_t kDataLow = 0x104;
constexpr std::uint16_t kDataHigh = 0x105;
constexpr std::uint16_t kDramData = 0x107;

constexpr std::uint8_t kDramAddressLow = 0x43;
constexpr std::uint8_t kDramAddressHigh = 0x44;

}  // namespace

Gf1::Gf1(Machine& machine, std::uint16_t base_port)
    : base_(base_port), dram_(kMemoryBytes, 0), ports_(machine.ports()) {
  const auto first = static_cast<std::uint16_t>(base_ + kRegisterSelect);
  const auto last = static_cast<std::uint16_t>(base_ + kDramData);
  ports_.Add(
      first, last,
      [this](std::uint16_t port) { return Read(static_cast<std::uint16_t>(port - base_)); },
      [this](std::uint16_t port, std::uint8_t v) {
        Write(static_cast<std::uint16_t>(port - base_), v);
      });
}

std::uint8_t Gf1::Read(std::uint16_t offset) {
  if (offset == kRegisterSelect) return selected_;
  if (offset == kDramData) return dram_[dram_address_];
  return 0xFF;
}

void Gf1::Write(std::uint16_t offset, std::uint8_t value) {
  switch (offset) {
    case kRegisterSelect:
      selected_ = value;
      break;
    case kDataLow:
      data_low_ = value;
      break;
    case kDataHigh:
      // The low byte stays latched, so a high byte written alone is paired with the last low one.
      WriteRegister(static_cast<std::uint16_t>((value << 8) | data_low_));
      break;
    case kDramData:
      dram_[dram_address_] = value;
      break;
    default:
      break;
  }
}

// 8-bit registers take the byte written to the high data port; 16-bit ones the pair.
void Gf1::WriteRegister(std::uint16_t value) {
  if (selected_ == kDramAddressLow) {
    dram_address_ = (dram_address_ & 0xF0000u) | value;
  } else if (selected_ == kDramAddressHigh) {
    // Only the high byte's low four bits count: 0x0300 gives 0x30000 plus the kept low half. The
    // address thus stays below 2^20 and always indexes inside dram_.
    dram_address_ = (dram_address_ & 0x0FFFFu) | ((std::uint32_t{value} >> 8 & 0x0F) << 16);
  }
}

}  // namespace tidemark::platform
