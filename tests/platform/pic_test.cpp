/*
 * Drives the interrupt controller pair through its ports and direct calls, with no machine around
 * it. A raised line is offered by Pending and turned into a vector by Acknowledge, then stays in
 * service until an EOI. A masked request waits. Service state is kept per IrqContext, so main and
 * sound interrupts end separately.
 */
#include "platform/machine/pic.h"

#include <gtest/gtest.h>

#include "platform/machine/port_bus.h"

namespace tidemark::platform {
namespace {

// The controllers on a bus of their own.
class PicTest : public ::testing::Test {
 protected:
  // Declared first because the bus is built on it, and the controllers on the bus.
  RecursiveMachineLock exclusion_{true};
  PortBus bus{exclusion_};
  Pic pic{bus};
};

TEST_F(PicTest, DeliversHighestPriorityOpenLineAndHoldsLowerOnesUntilEoi) {
  bus.Out(0x21, 0x00);
  pic.Raise(1);
  pic.Raise(0);
  ASSERT_EQ(pic.Pending(IrqContext::kMain), 0);
  EXPECT_EQ(pic.Acknowledge(0, IrqContext::kMain), 0x08);
  EXPECT_EQ(pic.Pending(IrqContext::kMain), std::nullopt);  // IRQ 1 waits for the EOI
  bus.Out(0x20, 0x20);
  ASSERT_EQ(pic.Pending(IrqContext::kMain), 1);
  EXPECT_EQ(pic.Acknowledge(1, IrqContext::kMain), 0x09);
}

TEST_F(PicTest, MaskedLineStaysRequestedUntilOpened) {
  bus.Out(0x21, 0x01);
  pic.Raise(0);
  EXPECT_EQ(pic.Pending(IrqContext::kMain), std::nullopt);
  EXPECT_EQ(bus.In(0x21), 0x01);
  bus.Out(0x21, 0x00);
  EXPECT_EQ(pic.Pending(IrqContext::kMain), 0);
}

TEST_F(PicTest, SlaveLineNeedsBothMasksOpenAndMapsToVector70h) {
  pic.SetContext(8, IrqContext::kSound);
  EXPECT_TRUE(pic.IsMasked(8));  // the BIOS leaves IRQ 8 masked
  bus.Out(0xA1, 0xFE);
  EXPECT_FALSE(pic.IsMasked(8));
  bus.Out(0x21, 0xFF);
  EXPECT_TRUE(pic.IsMasked(8));  // cascade line closed
  bus.Out(0x21, 0x00);
  // AcknowledgeDirect needs no earlier Raise or Pending.
  EXPECT_EQ(pic.AcknowledgeDirect(8, IrqContext::kSound), 0x70);
}

TEST_F(PicTest, SoundSideEoiDoesNotEndTheMainThreadsInterrupt) {
  bus.Out(0x21, 0x00);
  pic.Raise(0);
  pic.Acknowledge(0, IrqContext::kMain);
  pic.AcknowledgeDirect(8, IrqContext::kSound);
  pic.EndOfInterrupt(1, IrqContext::kSound);
  pic.EndOfInterrupt(0, IrqContext::kSound);
  pic.Raise(0);
  EXPECT_EQ(pic.Pending(IrqContext::kMain), std::nullopt);  // IRQ 0 still in service
  pic.EndOfInterrupt(0, IrqContext::kMain);
  EXPECT_EQ(pic.Pending(IrqContext::kMain), 0);
}

}  // namespace
}  // namespace tidemark::platform
