// The SB player on a whole emulated PC: a stall of the music clock, and start failures.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "modplayer/player_machine.h"
#include "tests/support/module_builder.h"
#include "tests/support/fake_host.h"

namespace tidemark::music {
namespace {

using platform::kPitHz;

class CaptureHost final : public testing::FakeHost {
 public:
  class Capture final : public platform::SoundOutput {
   public:
    void Play(std::span<const std::int16_t> f, double) override {
      for (std::size_t i = 0; i < f.size(); i += 2) left.push_back(f[i]);
    }
    std::vector<std::int16_t> left;
  };
  platform::SoundOutput* AddSoundSource() override { return &capture; }
  Capture capture;
};

// One note of a looping sine, held: the card's output is a steady tone.
std::vector<std::uint8_t> SineModule() {
  testing::ModuleSpec spec;
  spec.restart = 0;
  spec.patterns = {{"C-2 01 ..."}};
  spec.samples[1] = testing::SampleSpec{.length = 2048, .loopStart = 0, .loopLength = 2048};
  std::vector<std::uint8_t> image = testing::BuildModule(spec);
  const std::size_t data = image.size() - 2048;  // the only sample's bytes end the image
  for (int i = 0; i < 2048; ++i) {
    image[data + i] = static_cast<std::uint8_t>(std::lround(120 * std::sin(i * M_PI / 32)));
  }
  return image;
}

// The module player's machine on the SB path with a card of `model`, its output captured.
struct SbPc {
  SbPc(std::string_view model, SoundConfig c) : pc(host, music::PlayerPath::kSb, model), config(c) {
    host.status_poll_step = 16;  // the card's millisecond waits poll the interval timer
    EXPECT_TRUE(pc.ready());
  }
  bool Play(const std::vector<std::uint8_t>& module) {
    image = module;
    return pc.InitAndLoad(config, image) && sb().Enter(music::SbPlayer::kStart, {}).ok;
  }
  music::SbPlayer& sb() { return pc.players().sb; }
  platform::Machine& machine() { return pc.machine(); }
  // Runs the sound side in steps of `step`, as an audio callback would.
  void RunFor(platform::Clocks t, platform::Clocks step = kPitHz / 1000) {
    const platform::Clocks end = host.now + t;
    while (host.now < end) {
      host.now = std::min(end, host.now + step);
      pc.RunSoundUntil(host.now);
    }
  }
  // How far the writing is ahead of the DMA's play position, in bytes.
  int WriteLead() {
    machine().Out(0x0C, 0);
    const std::uint8_t low = machine().In(0x02);
    const int address = low | machine().In(0x02) << 8;
    const OutputRing& ring = sb().mixer().ring();
    const int play = (address - static_cast<int>(sb().mixer().ringStart() & 0xFFFF)) & ~1;
    return ((ring.WritePos - play) % ring.RingSize + ring.RingSize) % ring.RingSize;
  }

  CaptureHost host;
  modplayer::PlayerMachine pc;
  SoundConfig config;
  std::vector<std::uint8_t> image;
};

// The largest second difference of the output between two sample indices: a steady tone
// keeps it small, a jump in the waveform shows.
int Roughness(const std::vector<std::int16_t>& v, std::size_t from, std::size_t to) {
  int worst = 0;
  for (std::size_t i = from + 2; i < to; ++i) worst = std::max(worst, std::abs(v[i] - 2 * v[i - 1] + v[i - 2]));
  return worst;
}

TEST(SbPlayerStall, RingCatchesUpAfterTheClockStallsAndTheToneIsCleanAgain) {
  auto pc = std::make_unique<SbPc>("sb", SoundConfig{.card = 2, .flags = 0});
  ASSERT_TRUE(pc->Play(SineModule()));
  pc->RunFor(kPitHz);
  const std::vector<std::int16_t>& out = pc->host.capture.left;
  const int steady = Roughness(out, out.size() - 11'000, out.size());
  ASSERT_GT(steady, 0);
  const OutputRing ring = pc->sb().mixer().ring();
  EXPECT_GE(pc->WriteLead(), ring.Lead - 600);
  // 300 ms without music clock interrupts: the DMA runs on over the ring, past WritePos.
  pc->machine().Out(0xA1, static_cast<std::uint8_t>(pc->machine().In(0xA1) | 1));
  const std::uint32_t interrupts = pc->sb().clock().interrupts();
  pc->RunFor(kPitHz * 3 / 10);
  ASSERT_EQ(pc->sb().clock().interrupts(), interrupts);
  pc->machine().Out(0xA1, static_cast<std::uint8_t>(pc->machine().In(0xA1) & ~1));
  pc->RunFor(kPitHz / 10);
  // Two runs make up the lost ground (the first stops at the region's end).
  EXPECT_GE(pc->WriteLead(), ring.Lead - 600);
  EXPECT_LE(pc->WriteLead(), ring.Lead);
  const std::size_t caught_up = out.size();
  pc->RunFor(kPitHz / 2);
  EXPECT_LE(Roughness(out, caught_up, out.size()), steady * 2) << "after the catch-up";
}

TEST(SbPlayerStall, AHostThatPullsNoAudioFor300MsLosesNothing) {
  // The sound side runs in its own time: a host that stops pulling and then asks for the
  // whole interval at once gets what a steady host got, frame for frame.
  std::vector<std::int16_t> outputs[2];
  for (int i = 0; i < 2; ++i) {
    auto pc = std::make_unique<SbPc>("sbpro", SoundConfig{.card = 1, .flags = 0});
    ASSERT_TRUE(pc->Play(SineModule()));
    pc->RunFor(kPitHz / 2);
    pc->RunFor(kPitHz * 3 / 10, i == 0 ? kPitHz / 1000 : kPitHz * 3 / 10);
    pc->RunFor(kPitHz / 2);
    outputs[i] = pc->host.capture.left;
  }
  ASSERT_GT(outputs[0].size(), 20'000u);
  EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(SbPlayerStart, FailsWithNothingHookedWithoutACardAtThePortOrOnTheSecondDmaController) {
  const struct {
    std::uint16_t port;
    std::uint8_t dma;
  } cases[] = {{0x240, 1}, {0x220, 5}};  // the card sits at 220h
  for (const auto& c : cases) {
    auto pc = std::make_unique<SbPc>(
        "sbpro", SoundConfig{.basePort = c.port, .dmaChannel = c.dma, .card = 1});
    const platform::FarPtr clock = pc->machine().GetVector(0x70);
    const platform::FarPtr card = pc->machine().GetVector(0x0F);
    EXPECT_FALSE(pc->Play(SineModule()));
    EXPECT_EQ(pc->sb().state(), PlayerState::kStopped);
    EXPECT_EQ(pc->machine().GetVector(0x70).Packed(), clock.Packed());
    EXPECT_EQ(pc->machine().GetVector(0x0F).Packed(), card.Packed());
    EXPECT_TRUE(pc->sb().Enter(3, {}).ok);  // stop and free still work
    EXPECT_TRUE(pc->sb().Enter(4, {}).ok);
  }
}

TEST(SbPlayerStart, PausedFlagKeepsTheCardPlayingSilence) {
  auto pc = std::make_unique<SbPc>("sbpro", SoundConfig{.card = 1, .flags = 2});
  ASSERT_TRUE(pc->Play(SineModule()));
  pc->RunFor(kPitHz / 2);
  EXPECT_EQ(pc->sb().state(), PlayerState::kPaused);
  EXPECT_TRUE(pc->pc.sb()->transferring());
  const std::vector<std::int16_t>& out = pc->host.capture.left;
  // The prefill's 80 ms were mixed before the first tick paused the player.
  for (std::size_t i = out.size() - 5'000; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
}

TEST(SbPlayerStart, CardTypesMonoAndAwe32ProgramTheCardAlike) {
  std::vector<std::int16_t> outputs[2];
  for (int i = 0; i < 2; ++i) {
    const auto card = static_cast<std::uint8_t>(i == 0 ? CardType::kSbMono : CardType::kSbAwe32);
    auto pc = std::make_unique<SbPc>("awe32", SoundConfig{.card = card, .flags = 0});
    ASSERT_TRUE(pc->Play(SineModule()));
    pc->RunFor(kPitHz / 2);
    EXPECT_EQ(pc->pc.sb()->byteRate(), 22'000);  // command 41: the rate as configured
    EXPECT_FALSE(pc->pc.sb()->stereoOutput());
    outputs[i] = pc->host.capture.left;
  }
  ASSERT_FALSE(outputs[0].empty());
  EXPECT_EQ(outputs[0], outputs[1]);
}

}  // namespace
}  // namespace tidemark::music
