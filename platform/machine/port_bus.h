// The ISA I/O space as a small table of claimed port ranges. A device claims its ranges
// through a PortClaim it owns, in its constructor; when the device goes, the claim releases
// them, the latest first. A claim over ports already claimed shadows the earlier owner
// until it is released, so releasing in reverse order always restores the previous state.
// A read of an unclaimed port returns 0xFF, as a floating data bus does, and a write to
// one goes nowhere.
//
// Every access finds its owner in a table with one entry per port, rebuilt when a claim
// changes, so an access costs one look-up whatever the number of claims.
//
// A range says what its accesses can reach (PortReach): most can reach other devices, an
// interrupt line or the host, but a sound card's registers reach only the card. The
// machine may skip its service point before an access of the second kind when nothing
// can be due (see Machine::In).
//
// The table is changed only with `exclusion` held: the machine passes its interrupt guard,
// which the sound side holds around each of its handlers, the only place it reaches the
// bus from. So a card can be installed or removed while the sound side runs: no handler
// sees the table half-changed, and none runs code of a device being released.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/machine/machine_lock.h"
#include <vector>

namespace tidemark::platform {

// What an access to a port range can change beyond its own device's state.
enum class PortReach {
  kMachine,  // other devices' events, interrupt lines or the host: the default
  kDevice,   // the device alone (and the machine's clock, which is read afresh)
};

class PortBus {
 public:
  using Reader = std::function<std::uint8_t(std::uint16_t port)>;
  using Writer = std::function<void(std::uint16_t port, std::uint8_t value)>;
  using RangeId = std::uint32_t;

  explicit PortBus(RecursiveMachineLock& exclusion)
      : exclusion_(exclusion), owner_(kPorts, kUnclaimed) {}
  PortBus(const PortBus&) = delete;
  PortBus& operator=(const PortBus&) = delete;

  std::uint8_t In(std::uint16_t port) const;
  void Out(std::uint16_t port, std::uint8_t value) const;

  std::size_t ranges_claimed() const { return ranges_.size(); }
  bool claimed(std::uint16_t port) const { return Owner(port) != nullptr; }
  // Whether an access to `port` changes nothing but its device: true of a kDevice range
  // and of an unclaimed port, whose accesses go nowhere.
  bool ReachesOnlyItsDevice(std::uint16_t port) const {
    const Range* r = Owner(port);
    return r == nullptr || r->reach == PortReach::kDevice;
  }

 private:
  // Only through a PortClaim, which releases what it claimed.
  friend class PortClaim;
  // Claims ports first..last (inclusive); either handler may be empty (that direction then
  // reads 0xFF or goes nowhere). Returns the range's id for Release.
  RangeId Claim(std::uint16_t first, std::uint16_t last, Reader reader, Writer writer,
                PortReach reach);
  void Release(RangeId id);

  struct Range {
    RangeId id;
    std::uint16_t first;
    std::uint16_t last;
    Reader reader;
    Writer writer;
    PortReach reach;
  };
  static constexpr std::size_t kPorts = 0x10000;
  static constexpr std::uint16_t kUnclaimed = 0xFFFF;
  // The latest claim covering `port`, or null.
  const Range* Owner(std::uint16_t port) const {
    const std::uint16_t i = owner_[port];
    return i == kUnclaimed ? nullptr : &ranges_[i];
  }
  // Points the ports of ranges_[i] at it.
  void Cover(std::size_t i);

  RecursiveMachineLock& exclusion_;
  std::vector<Range> ranges_;  // in claiming order
  // Per port: the index in ranges_ of its latest claim, or kUnclaimed.
  std::vector<std::uint16_t> owner_;
  RangeId next_id_ = 1;
};

// The port ranges one device holds; released, latest first, when the claim goes. Added
// ranges: either handler may be empty (that direction then reads 0xFF or goes nowhere);
// `reach` as PortReach says.
class PortClaim {
 public:
  explicit PortClaim(PortBus& bus) : bus_(bus) {}
  ~PortClaim();
  PortClaim(const PortClaim&) = delete;
  PortClaim& operator=(const PortClaim&) = delete;

  void Add(std::uint16_t first, std::uint16_t last, PortBus::Reader reader, PortBus::Writer writer,
           PortReach reach = PortReach::kMachine);

 private:
  PortBus& bus_;
  std::vector<PortBus::RangeId> ranges_;
};

}  // namespace tidemark::platform
