#include "platform/devices/sb_dsp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "tests/support/fake_host.h"

namespace tidemark::platform {
namespace {

class CaptureOutput final : public SoundOutput {
 public:
  void Play(std::span<const std::int16_t> f, double r) override {
    frames.insert(frames.end(), f.begin(), f.end());
    rate = r;
  }
  void PlayBytes(std::span<const std::uint8_t> b, int c, double) override {
    bytes.insert(bytes.end(), b.begin(), b.end());
    channels = c;
  }
  std::vector<std::int16_t> frames;
  std::vector<std::uint8_t> bytes;  // the DSP's own stream
  int channels = 0;
  double rate = 0;
};

class CaptureHost final : public testing::FakeHost {
 public:
  // The pointer leads into this host, so the host must outlive the card; Rig gets that by
  // declaring host first and dsp after it.
  SoundOutput* AddSoundSource() override { return &output; }
  CaptureOutput output;
};

constexpr std::uint16_t kBase = 0x220;
constexpr std::uint32_t kRing = 0x30000;

// A card of one model at 220h, DMA 1, with a test handler on its IRQ and its DMA channel
// auto-initialising over a 256-byte ring of the bytes 0..255.
struct Rig {
  Rig(std::string_view model, int irq = 5) {
    dsp = std::make_unique<SbDsp>(machine, dma, SbSettings{*SbModelNamed(model), kBase, irq, 1});
    const FarPtr handler = machine.routines().Add("test card irq", [this, irq](Regs&) {
      ++served;
      machine.In(kBase + 0xE);
      if (irq >= 8) machine.Out(0xA0, 0x20);
      machine.Out(0x20, 0x20);
    });
    // IRQ 5 gives vector 0x0D and IRQ 10 gives 0x72. The mask bit is the line's number within its
    // own controller, so IRQ 10 clears bit 2 at port 0xA1.
    machine.SetVector(static_cast<std::uint8_t>(irq < 8 ? 8 + irq : 0x70 + irq - 8), handler);
    const std::uint16_t mask_port = irq < 8 ? 0x21 : 0xA1;
    machine.Out(mask_port, static_cast<std::uint8_t>(machine.In(mask_port) & ~(1 << (irq & 7))));
    for (std::uint32_t i = 0; i < 256; ++i) {
      machine.memory().Write8(kRing + i, static_cast<std::uint8_t>(i));
    }
    // Mode 0x59 is single transfer, auto-initialise, memory to device, channel 1. The write to
    // 0x0C resets the byte flip-flop so that each pair below goes in low byte first. The count
    // register holds the length minus one, 0x00FF for 256 bytes, and page 3 makes the address
    // 0x30000. The channel is unmasked last, once it is fully set up.
    machine.Out(0x0B, 0x59);
    machine.Out(0x0C, 0);
    for (std::uint8_t b : {0x00, 0x00}) machine.Out(0x02, b);
    for (std::uint8_t b : {0xFF, 0x00}) machine.Out(0x03, b);
    machine.Out(0x83, 0x03);
    machine.Out(0x0A, 0x01);
  }
  void Dsp(std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) machine.Out(kBase + 0xC, b);
  }
  void Mixer(std::uint8_t index, std::uint8_t value) {
    machine.Out(kBase + 4, index);
    machine.Out(kBase + 5, value);
  }
  void RunFor(Clocks t) {
    host.now += t;
    machine.RunSoundUntil(host.now);
  }
  std::uint16_t DmaAddress() {
    machine.Out(0x0C, 0);
    // The low byte gets its own statement because the operands of | have no fixed order of
    // evaluation, and the port gives low, then high.
    const std::uint8_t low = machine.In(0x02);
    return static_cast<std::uint16_t>(low | machine.In(0x02) << 8);
  }

  CaptureHost host;
  Machine machine{host, CpuModel::k386, 0};
  Dma8237 dma{machine};
  std::unique_ptr<SbDsp> dsp;
  int served = 0;
};

TEST(SbDsp, ResetAnswersAaThenVersionPerModel) {
  const struct {
    const char* model;
    std::uint8_t major, minor;
  } cases[] = {{"sb", 2, 1}, {"sbpro", 3, 2}, {"sb16", 4, 5}, {"awe32", 4, 13}};
  for (const auto& c : cases) {
    auto r = std::make_unique<Rig>(c.model);
    Machine& m = r->machine;
    EXPECT_EQ(m.In(kBase + 0xE) & 0x80, 0) << c.model;
    m.Out(kBase + 6, 1);
    m.Out(kBase + 6, 0);
    EXPECT_EQ(m.In(kBase + 0xE) & 0x80, 0x80) << c.model;
    EXPECT_EQ(m.In(kBase + 0xA), 0xAA) << c.model;
    EXPECT_EQ(m.In(kBase + 0xE) & 0x80, 0) << c.model;
    m.Out(kBase + 0xC, 0xE1);
    EXPECT_EQ(m.In(kBase + 0xA), c.major) << c.model;
    EXPECT_EQ(m.In(kBase + 0xA), c.minor) << c.model;
    EXPECT_EQ(m.In(kBase + 0xC) & 0x80, 0) << c.model;  // always ready for a command
  }
}

TEST(SbDsp, MixerChipOnlyWhereTheModelHasOne) {
  auto sb = std::make_unique<Rig>("sb");
  sb->Mixer(0x22, 0x5A);
  EXPECT_EQ(sb->machine.In(kBase + 5), 0xFF);  // nothing answers
  auto pro = std::make_unique<Rig>("sbpro");
  pro->Mixer(0x22, 0x5A);
  EXPECT_EQ(pro->machine.In(kBase + 5), 0x5A);
  EXPECT_EQ(pro->dsp->mixerRegister(0x22), 0x5A);
}

TEST(SbDsp, RatePerCommandAndVersion) {
  auto pro = std::make_unique<Rig>("sbpro");
  // Time constant 211 stands for 256 - 211 = 45 microseconds a byte.
  pro->Dsp({0x40, 211});
  EXPECT_EQ(pro->dsp->byteRate(), 22'222);  // 1,000,000 / 45
  pro->Dsp({0x41, 0x56, 0x22});  // not a command below version 4: three ignored bytes
  EXPECT_EQ(pro->dsp->byteRate(), 22'222);
  pro->Mixer(0x0E, 0x02);  // stereo: the same byte rate, two bytes a frame
  EXPECT_TRUE(pro->dsp->stereoOutput());
  EXPECT_EQ(pro->dsp->byteRate(), 22'222);
  auto sb16 = std::make_unique<Rig>("sb16");
  // The rate goes high byte first: 0x5622 is 22,050 frames a second. Mode byte 0x20 in the next
  // command selects stereo, which doubles the bytes to 44,100.
  sb16->Dsp({0x41, 0x56, 0x22});
  EXPECT_EQ(sb16->dsp->byteRate(), 22'050);
  sb16->Dsp({0xC6, 0x20, 0x0F, 0x00});
  EXPECT_TRUE(sb16->dsp->stereoOutput());
  EXPECT_EQ(sb16->dsp->byteRate(), 44'100);
}

TEST(SbDsp, SingleCycleOutputEndsWithAnInterruptAndPullsAtItsRate) {
  auto r = std::make_unique<Rig>("sb");
  r->Dsp({0xD1, 0x40, 211, 0x14, 99, 0});  // 100 bytes at 22,222 a second
  EXPECT_TRUE(r->dsp->transferring());
  r->RunFor(kPitHz / 1000);  // 22 bytes played, the first group fetched
  EXPECT_EQ(r->DmaAddress(), SbDsp::kGroupBytes);
  EXPECT_EQ(r->served, 0);
  r->RunFor(kPitHz / 100);
  EXPECT_EQ(r->served, 1);
  EXPECT_FALSE(r->dsp->transferring());
  EXPECT_EQ(r->DmaAddress(), 100);
  EXPECT_DOUBLE_EQ(r->host.output.rate, 1e6 / 45);  // time constant 0xD3, not rounded
}

TEST(SbDsp, AutoInitialiseKeepsGoingUntilHaltedWithAnInterruptPerBlock) {
  auto r = std::make_unique<Rig>("sbpro", 10);
  r->Dsp({0xD1, 0x40, 211, 0x48, 63, 0, 0x90});  // blocks of one fetch group, high speed
  r->RunFor(kPitHz / 100);  // 222 bytes played: four blocks fetched
  // 222 / 64 is about 3.5, so the fourth block is still playing: the interrupt follows the fetch
  // of a block, not the end of its sound.
  EXPECT_EQ(r->served, 4);
  EXPECT_TRUE(r->dsp->transferring());
  r->Dsp({0xD0});
  r->RunFor(kPitHz / 1000);  // the group in flight when the halt came
  const std::uint16_t held = r->DmaAddress();
  r->RunFor(kPitHz / 100);
  EXPECT_EQ(r->DmaAddress(), held);
  r->Dsp({0xD4});
  r->RunFor(kPitHz / 100);
  // A whole turn of the 256-byte ring would bring the address back to the held value, so the run
  // before this check has to stay clear of that.
  EXPECT_NE(r->DmaAddress(), held);
}

TEST(SbDsp, OutputIsTheBytesPlayedMonoOrStereo) {
  auto r = std::make_unique<Rig>("sbpro");
  r->Mixer(0x22, 0xFF);
  r->Mixer(0x04, 0xFF);
  r->Dsp({0xD1, 0x40, 211, 0x14, 63, 0});
  r->RunFor(kPitHz / 100);
  const auto& f = r->host.output.frames;
  ASSERT_GE(f.size(), 128u);
  for (int b = 0; b < 64; ++b) {  // unsigned bytes: 0x80 is silence
    ASSERT_EQ(f[2 * b], (b - 128) * 256) << b;
    ASSERT_EQ(f[2 * b + 1], (b - 128) * 256) << b;
  }
  // The same stretch as the DSP's own bytes, for a recording with no conversion.
  const auto& raw = r->host.output.bytes;
  ASSERT_EQ(raw.size(), f.size() / 2);
  for (int b = 0; b < 64; ++b) ASSERT_EQ(raw[b], b) << b;
  EXPECT_EQ(r->host.output.channels, 1);
  r->host.output.frames.clear();
  r->host.output.bytes.clear();
  r->Mixer(0x0E, 0x02);
  r->machine.Out(0x0C, 0);
  for (std::uint8_t b : {0x00, 0x00}) r->machine.Out(0x02, b);
  r->Dsp({0x14, 7, 0});
  r->RunFor(kPitHz / 100);
  const std::vector<std::int16_t> expected = {-32768, -32512, -32256, -32000,
                                              -31744, -31488, -31232, -30976};
  ASSERT_GE(f.size(), 8u);
  EXPECT_EQ(std::vector<std::int16_t>(f.begin(), f.begin() + 8), expected);
  EXPECT_DOUBLE_EQ(r->host.output.rate, 1e6 / 90);  // frames: half the byte rate
  ASSERT_EQ(raw.size(), f.size());  // two bytes a frame
  EXPECT_EQ(std::vector<std::uint8_t>(raw.begin(), raw.begin() + 8),
            (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(r->host.output.channels, 2);
}

// Frames against the bytes played, one at a time: a block of odd length leaves a left byte
// that pairs with the first of the next group, the bytes after the block play as silence
// (0x80 in the DSP's own stream), signed bytes (C0 mode bit 4) flip, and each channel
// takes its own level.
TEST(SbDsp, FramesAcrossGroupsSignedBytesAndTheSilenceAfterABlock) {
  const struct {
    const char* model;
    bool stereo;
    std::initializer_list<std::uint8_t> start;  // the commands after the mixer's setting
    int length;                                 // bytes in the block
    bool isSigned;
  } cases[] = {
      {"sbpro", true, {0xD1, 0x40, 211, 0x14, 68, 0}, 69, false},
      {"sbpro", true, {0xD1, 0x40, 211, 0x14, 130, 0}, 131, false},
      {"sbpro", false, {0xD1, 0x40, 211, 0x14, 68, 0}, 69, false},
      {"sb16", true, {0x41, 0x56, 0x22, 0xC0, 0x30, 68, 0}, 69, true},
      {"sb16", true, {0x41, 0x56, 0x22, 0xC0, 0x30, 63, 0}, 64, true},
      {"sb16", false, {0x41, 0x56, 0x22, 0xC0, 0x10, 70, 0}, 71, true},
  };
  const int left = 16 * 8;  // master F3, voice 7F, in 256ths
  const int right = 4 * 16;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.model << ", " << c.length << " bytes");
    auto r = std::make_unique<Rig>(c.model);
    r->Mixer(0x22, 0xF3);
    r->Mixer(0x04, 0x7F);
    if (c.stereo && std::string_view(c.model) == "sbpro") r->Mixer(0x0E, 0x02);
    r->Dsp(c.start);
    r->RunFor(kPitHz / 50);
    const auto& f = r->host.output.frames;
    const auto& raw = r->host.output.bytes;
    const int bytes = c.length + 16;  // the block and some of the silence after it
    ASSERT_GE(raw.size(), static_cast<std::size_t>(bytes));
    ASSERT_GE(f.size(), static_cast<std::size_t>(c.stereo ? bytes : 2 * bytes));
    for (int i = 0; i < bytes; ++i) {
      const bool played = i < c.length;  // the ring holds the bytes 0..255
      const int value = !played ? 0 : c.isSigned ? static_cast<std::int8_t>(i) : i - 128;
      const auto at = static_cast<std::size_t>(i);
      if (c.stereo) {
        ASSERT_EQ(f[at], value * (i % 2 == 0 ? left : right)) << i;
      } else {
        ASSERT_EQ(f[2 * at], value * left) << i;
        ASSERT_EQ(f[2 * at + 1], value * right) << i;
      }
      ASSERT_EQ(raw[at], !played ? 0x80 : c.isSigned ? i ^ 0x80 : i) << i;
    }
    EXPECT_EQ(r->host.output.channels, c.stereo ? 2 : 1);
  }
}

// The mixer chip's master and voice registers hold the left level in the high nibble and
// the right in the low one, each nibble n a gain of (n + 1) sixteenths: a byte b plays as
// (b - 128) times the product of its channel's two gains, in 256ths.
TEST(SbDsp, MixerLevelsScaleEachChannelByItsOwnNibbles) {
  struct Levels {
    std::uint8_t master, voice;
    int left, right;  // in 256ths
  };
  for (const Levels& l : {Levels{0xF3, 0x7F, 16 * 8, 4 * 16}, Levels{0x3F, 0xF7, 4 * 16, 16 * 8},
                          Levels{0x0F, 0xF0, 1 * 16, 16 * 1}, Levels{0x99, 0x99, 10 * 10, 10 * 10},
                          Levels{0x5A, 0xC1, 6 * 13, 11 * 2}}) {
    auto r = std::make_unique<Rig>("sbpro");
    r->Mixer(0x22, l.master);
    r->Mixer(0x04, l.voice);
    r->Dsp({0xD1, 0x40, 211, 0x14, 63, 0});
    r->RunFor(kPitHz / 100);
    const auto& f = r->host.output.frames;
    ASSERT_GE(f.size(), 128u);
    for (int b = 0; b < 64; b += 9) {
      EXPECT_EQ(f[2 * b], (b - 128) * l.left) << "master " << int{l.master} << ", byte " << b;
      EXPECT_EQ(f[2 * b + 1], (b - 128) * l.right) << "voice " << int{l.voice} << ", byte " << b;
    }
  }
}

TEST(SbDsp, SpeakerOffSilencesBelowVersionFourOnly) {
  for (const char* model : {"sb", "sb16"}) {
    auto r = std::make_unique<Rig>(model);
    r->Dsp({0xD3, 0x40, 211, 0x14, 63, 0});
    r->RunFor(kPitHz / 100);
    bool any = false;
    // Bytes 0 to 63 all differ from the 0x80 midpoint, so a block that is heard must leave nonzero
    // samples.
    for (std::int16_t v : r->host.output.frames) any |= v != 0;
    EXPECT_EQ(any, std::string_view(model) == "sb16") << model;
  }
}

}  // namespace
}  // namespace tidemark::platform
