#include "platform/devices/dma8237.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fake_host.h"

namespace tidemark::platform {
namespace {

class DmaTest : public ::testing::Test {
 protected:
  DmaTest() {
    for (std::uint32_t i = 0; i < 0x100; ++i) machine.memory().Write8(0x23400 + i, static_cast<std::uint8_t>(i));
  }
  // Channel `ch` over `length` bytes at 0x2:3400, in `mode`, unmasked.
  void Program(int ch, std::uint8_t mode, std::uint16_t length) {
    machine.Out(0x0A, static_cast<std::uint8_t>(ch | 4));
    machine.Out(0x0B, static_cast<std::uint8_t>(mode | ch));
    machine.Out(0x0C, 0);
    machine.Out(static_cast<std::uint16_t>(2 * ch), 0x00);
    machine.Out(static_cast<std::uint16_t>(2 * ch), 0x34);
    machine.Out(static_cast<std::uint16_t>(2 * ch + 1), static_cast<std::uint8_t>((length - 1) & 0xFF));
    machine.Out(static_cast<std::uint16_t>(2 * ch + 1), static_cast<std::uint8_t>((length - 1) >> 8));
    machine.Out(Dma8237::kPagePorts[ch], 0x02);
    machine.Out(0x0A, static_cast<std::uint8_t>(ch));
  }
  std::uint16_t Register(std::uint16_t port) {
    machine.Out(0x0C, 0);
    const std::uint8_t low = machine.In(port);
    return static_cast<std::uint16_t>(low | machine.In(port) << 8);
  }
  std::vector<std::uint8_t> Take(int ch, std::size_t n) {
    std::vector<std::uint8_t> out(n, 0xEE);
    out.resize(dma.Transfer(ch, out));
    return out;
  }

  testing::FakeHost host;
  Machine machine{host, CpuModel::k386, 0};
  Dma8237 dma{machine};
};

TEST_F(DmaTest, AutoInitialiseWrapsAndShowsTheRunningAddress) {
  Program(1, 0x58, 16);
  EXPECT_EQ(Take(1, 10), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(Register(2), 0x340A);  // current address
  EXPECT_EQ(Register(3), 5);       // current count: 16 - 1 - 10
  EXPECT_EQ(machine.In(0x08) & 0x02, 0);
  const std::vector<std::uint8_t> next = Take(1, 10);
  EXPECT_EQ(next, (std::vector<std::uint8_t>{10, 11, 12, 13, 14, 15, 0, 1, 2, 3}));
  EXPECT_EQ(Register(2), 0x3404);
  EXPECT_EQ(machine.In(0x08) & 0x02, 0x02);  // terminal count seen, cleared by the read
  EXPECT_EQ(machine.In(0x08) & 0x02, 0);
  EXPECT_FALSE(dma.masked(1));
}

TEST_F(DmaTest, SingleCycleMasksTheChannelAtTheEnd) {
  Program(3, 0x48, 6);
  EXPECT_EQ(Take(3, 10).size(), 6u);
  EXPECT_TRUE(dma.masked(3));
  EXPECT_TRUE(Take(3, 4).empty());
}

TEST_F(DmaTest, MasksModesAndMasterClear) {
  Program(0, 0x58, 16);
  machine.Out(0x0A, 0x04);  // mask channel 0
  EXPECT_TRUE(Take(0, 4).empty());
  machine.Out(0x0E, 0);  // clear all masks
  EXPECT_EQ(Take(0, 4).size(), 4u);
  machine.Out(0x0F, 0x0E);  // mask 1-3, leave 0 open
  EXPECT_FALSE(dma.masked(0));
  EXPECT_TRUE(dma.masked(2));
  machine.Out(0x0D, 0);  // master clear: all masked, flip-flop to low
  for (int ch = 0; ch < 4; ++ch) EXPECT_TRUE(dma.masked(ch)) << ch;
  machine.Out(0x02, 0x78);  // a lone byte after master clear is a low byte
  EXPECT_EQ(Register(2) & 0xFF, 0x78);
  Program(2, 0x44, 16);  // write to memory: nothing for a playing device
  EXPECT_TRUE(Take(2, 4).empty());
  EXPECT_EQ(machine.In(0x81), 0x02);  // page register of channel 2
}

TEST_F(DmaTest, DecrementingTransfersRunDown) {
  Program(1, 0x78, 4);
  machine.Out(0x0C, 0);
  machine.Out(0x02, 0x05);
  machine.Out(0x02, 0x34);
  EXPECT_EQ(Take(1, 4), (std::vector<std::uint8_t>{5, 4, 3, 2}));
}

// The address register counts within the page: a transfer from 0xFFF0 runs to 0xFFFF and
// goes on at 0x0000 of the same page, never into the next 64 KB, in one call or several.
TEST_F(DmaTest, AddressWrapsAtTheSixtyFourKilobyteBoundaryWithinThePage) {
  for (std::uint32_t i = 0; i < 16; ++i) {
    machine.memory().Write8(0x2FFF0 + i, static_cast<std::uint8_t>(0xA0 + i));  // page end
    machine.memory().Write8(0x20000 + i, static_cast<std::uint8_t>(0x10 + i));  // page start
    machine.memory().Write8(0x30000 + i, 0xEE);                                 // next page
  }
  std::vector<std::uint8_t> expected;
  for (int i = 0; i < 16; ++i) expected.push_back(static_cast<std::uint8_t>(0xA0 + i));
  for (int i = 0; i < 16; ++i) expected.push_back(static_cast<std::uint8_t>(0x10 + i));
  for (const std::size_t first : {std::size_t{32}, std::size_t{10}, std::size_t{16}, std::size_t{17}}) {
    Program(1, 0x48, 32);
    machine.Out(0x0C, 0);
    machine.Out(0x02, 0xF0);
    machine.Out(0x02, 0xFF);
    std::vector<std::uint8_t> got = Take(1, first);
    const std::vector<std::uint8_t> rest = Take(1, 32 - first);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, expected) << "first call of " << first;
    EXPECT_EQ(Register(2), 0x0010) << "first call of " << first;
    EXPECT_EQ(machine.In(0x83), 0x02) << "the page register stays";
    EXPECT_TRUE(dma.masked(1));
  }
  // Running down from 0x0003 goes on at 0xFFFF of the same page.
  Program(1, 0x68, 6);
  machine.Out(0x0C, 0);
  machine.Out(0x02, 0x03);
  machine.Out(0x02, 0x00);
  EXPECT_EQ(Take(1, 6), (std::vector<std::uint8_t>{0x13, 0x12, 0x11, 0x10, 0xAF, 0xAE}));
  EXPECT_EQ(Register(2), 0xFFFD);
}

}  // namespace
}  // namespace tidemark::platform
