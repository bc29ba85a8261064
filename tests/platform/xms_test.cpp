/*
 * Tests the extended memory driver through the two ways a program reaches it: interrupt 0x2F to
 * detect it and fetch its entry point, then far calls with a function number in AH. The driver
 * manages a single block, so the tests follow that block through allocation, locking and freeing.
 * Failures come back as AX = 0 with an error code in BL, whereas a bad size at construction
 * throws.
 */
#include "platform/services/xms.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/fake_host.h"

namespace tidemark::platform {
namespace {

// What the intro's arena needs from one block.
constexpr std::uint32_t kArenaRequirement = 2'927'000;

class XmsTest : public ::testing::Test {
 protected:
  // The machine takes its extended memory in bytes and the driver in kilobytes. By default both
  // describe the same 4 MB, so the driver offers all that is installed.
  explicit XmsTest(std::uint32_t kb = 4096)
      : machine(host, CpuModel::k386, kb * 1024), xms(machine, kb) {}

  Regs Multiplex(std::uint16_t ax) {
    Regs regs;
    regs.set_ax(ax);
    machine.Int(0x2F, regs);
    return regs;
  }

  // Function 0x4310 returns the entry point in ES:BX.
  FarPtr Entry() {
    const Regs r = Multiplex(0x4310);
    return {r.bx(), r.es};
  }

  // Asks for the entry point again on each call, so every driver test also goes through the
  // multiplex interrupt.
  Regs Driver(std::uint8_t function, std::uint16_t dx = 0) {
    Regs regs;
    regs.set_ah(function);
    regs.set_dx(dx);
    machine.CallFar(Entry(), regs);
    return regs;
  }

  testing::FakeHost host;
  Machine machine;
  Xms xms;
};

TEST_F(XmsTest, MultiplexReportsTheDriverAndItsEntryPoint) {
  EXPECT_EQ(Multiplex(0x4300).al(), 0x80);
  EXPECT_EQ(Entry(), xms.entry_point());
  EXPECT_EQ(std::string(machine.routines().NameOf(Entry())), "xms");
}

TEST(Xms, OtherMultiplexCallsReachTheHandlerInstalledBefore) {
  testing::FakeHost host;
  Machine machine(host, CpuModel::k386, 64 * 1024);
  int earlier = 0;
  // Must be installed before the driver is built, because the driver passes calls it does not
  // answer to the handler it found then.
  machine.SetVector(0x2F, machine.routines().Add("earlier", [&](Regs& r) {
    ++earlier;
    r.set_bx(0xBEEF);
  }));
  Xms xms(machine, 64);
  Regs regs;
  regs.set_ax(0x1600);
  machine.Int(0x2F, regs);
  EXPECT_EQ(earlier, 1);
  EXPECT_EQ(regs.ax(), 0x1600);
  EXPECT_EQ(regs.bx(), 0xBEEF);
  // The driver's own function must stop at the driver: the earlier handler's count stays at 1.
  regs.set_ax(0x4300);
  machine.Int(0x2F, regs);
  EXPECT_EQ(earlier, 1);
}

TEST_F(XmsTest, VersionIsThreeWithAHighMemoryArea) {
  const Regs r = Driver(0x00);
  EXPECT_EQ(r.ax(), 0x0300);
  EXPECT_GE(r.ah(), 2);  // what the intro checks
  EXPECT_EQ(r.dx(), 1);
}

TEST_F(XmsTest, LocalA20EnablesNestAndQueryFollowsThem) {
  // Function 5 enables locally, 6 disables locally, 3 enables globally and 7 queries. The local
  // count goes 0, 1, 2, 1, 0, and the line is reported off only once it is back at 0.
  EXPECT_EQ(Driver(0x07).ax(), 0);
  EXPECT_EQ(Driver(0x05).ax(), 1);
  EXPECT_EQ(Driver(0x05).ax(), 1);
  EXPECT_EQ(Driver(0x07).ax(), 1);
  EXPECT_EQ(Driver(0x06).ax(), 1);
  EXPECT_EQ(Driver(0x07).ax(), 1);  // one local enable still stands
  Driver(0x06);
  EXPECT_EQ(Driver(0x07).ax(), 0);
  EXPECT_EQ(Driver(0x03).ax(), 1);
  EXPECT_EQ(Driver(0x07).ax(), 1);
}

TEST_F(XmsTest, BlockLifecycleAllocateLockUnlockFree) {
  const Regs free_before = Driver(0x08);
  EXPECT_EQ(free_before.ax(), 4096);
  EXPECT_EQ(free_before.dx(), 4096);
  EXPECT_EQ(free_before.bl(), 0);

  const Regs alloc = Driver(0x09, 4096);
  ASSERT_EQ(alloc.ax(), 1);
  const std::uint16_t handle = alloc.dx();
  const Regs second = Driver(0x09, 1);
  EXPECT_EQ(second.ax(), 0);
  // All memory is taken as well by now, yet the error names handles: the one handle is checked
  // before the size.
  EXPECT_EQ(second.bl(), Xms::kOutOfHandles);
  EXPECT_EQ(Driver(0x08).ax(), 0);

  const Regs lock = Driver(0x0C, handle);
  ASSERT_EQ(lock.ax(), 1);
  // The lock returns a 32-bit linear address, high half in DX and low half in BX.
  const std::uint32_t base = (std::uint32_t{lock.dx()} << 16) | lock.bx();
  EXPECT_EQ(base, PhysicalMemory::kExtendedBase);
  machine.memory().Write32(base + 4096 * 1024 - 4, 0x12345678);  // the whole block is there
  EXPECT_EQ(machine.memory().Read32(base + 4096 * 1024 - 4), 0x12345678u);

  const Regs info = Driver(0x0E, handle);
  EXPECT_EQ(info.ax(), 1);
  // BH is the lock count and DX the size in kilobytes.
  EXPECT_EQ(info.bh(), 1);
  EXPECT_EQ(info.dx(), 4096);

  // A locked block cannot be freed, since the program may still hold its address. It takes an
  // unlock first, and a second unlock fails because the count is already 0.
  const Regs free_locked = Driver(0x0A, handle);
  EXPECT_EQ(free_locked.ax(), 0);
  EXPECT_EQ(free_locked.bl(), Xms::kLocked);
  EXPECT_EQ(Driver(0x0D, handle).ax(), 1);
  EXPECT_EQ(Driver(0x0D, handle).bl(), Xms::kNotLocked);
  EXPECT_EQ(Driver(0x0A, handle).ax(), 1);
  EXPECT_EQ(Driver(0x08).ax(), 4096);
}

TEST_F(XmsTest, BadRequestsFailWithTheirErrorCode) {
  const struct {
    const char* what;
    std::uint8_t function;
    std::uint16_t dx;
    std::uint8_t error;
  } cases[] = {
      {"allocate more than installed", 0x09, 4097, Xms::kOutOfMemory},
      {"free without a block", 0x0A, Xms::kHandle, Xms::kInvalidHandle},
      {"lock without a block", 0x0C, Xms::kHandle, Xms::kInvalidHandle},
      {"unlock without a block", 0x0D, Xms::kHandle, Xms::kInvalidHandle},
      {"move is not provided", 0x0B, 0, Xms::kNotImplemented},
      {"unknown function", 0x42, 0, Xms::kNotImplemented},
  };
  for (const auto& c : cases) {
    const Regs r = Driver(c.function, c.dx);
    EXPECT_EQ(r.ax(), 0) << c.what;
    EXPECT_EQ(r.bl(), c.error) << c.what;
  }
  // With a block now held, a wrong handle number must still be refused.
  ASSERT_EQ(Driver(0x09, 16).ax(), 1);
  EXPECT_EQ(Driver(0x0C, Xms::kHandle + 1).bl(), Xms::kInvalidHandle);
}

class XmsSizeTest : public XmsTest, public ::testing::WithParamInterface<std::uint32_t> {
 protected:
  // The parameter is the installed size in kilobytes.
  XmsSizeTest() : XmsTest(GetParam()) {}
};

TEST_P(XmsSizeTest, LargestBlockDecidesWhetherTheArenaFits) {
  // The intro's own steps: query, allocate exactly the largest block, lock, compare.
  const Regs query = Driver(0x08);
  EXPECT_EQ(query.ax(), GetParam());
  ASSERT_EQ(Driver(0x09, query.ax()).ax(), 1);
  const Regs lock = Driver(0x0C, Xms::kHandle);
  const std::uint32_t base = (std::uint32_t{lock.dx()} << 16) | lock.bx();
  const std::uint32_t end = base + std::uint32_t{query.ax()} * 1024;
  // The edge lies between the two sizes: 2858 * 1024 = 2,926,592 falls short of 2,927,000, while
  // 2859 * 1024 = 2,927,616 covers it.
  EXPECT_EQ(base + kArenaRequirement <= end, GetParam() >= 2859);
  // The block is addressable to its last byte, and not one byte further.
  EXPECT_EQ(machine.memory().extended_size(), end - base);
  machine.memory().Write8(end - 1, 0xFF);
}

INSTANTIATE_TEST_SUITE_P(ArenaEdge, XmsSizeTest, ::testing::Values(2858u, 2859u));

TEST(Xms, RefusesMoreThanTheMachineHasInstalled) {
  testing::FakeHost host;
  Machine machine(host, CpuModel::k386, 1024 * 1024);
  // One kilobyte more than the 1,024 installed is already too much.
  EXPECT_THROW(Xms(machine, 1025), std::invalid_argument);
}

}  // namespace
}  // namespace tidemark::platform
