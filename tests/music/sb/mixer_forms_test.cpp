// Every form of the mixer's channel loop the processor runs against the plain loop, over
// random channels: the run's bytes (the other channel's bytes of a stereo run included,
// which no form may touch) and the channel's state after, over several runs in a row.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "music/sb/mixer.h"

namespace tidemark::music {
namespace {

struct Case {
  std::vector<std::uint8_t> sample;  // exactly as long as the channel may read
  MixChannel channel;
  int row;
  bool stereo;
  bool store;
  int pairs;
};

std::string Describe(const Case& k) {
  const MixChannel& m = k.channel;
  return ::testing::PrintToString(
             std::vector<int>{m.position, m.fraction, m.step, m.end, m.loopStart, m.loopEnd}) +
         " (position fraction step end loop) row " + std::to_string(k.row) +
         (k.stereo ? " stereo" : " mono") + (k.store ? " store" : " add") + " pairs " +
         std::to_string(k.pairs);
}

Case RandomCase(std::mt19937& rng) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Case k{};
  MixChannel& m = k.channel;
  const int length = pick(0, 5) == 0 ? pick(0, 4) : pick(2, pick(0, 1) ? 300 : 6'000);
  m.end = static_cast<std::uint16_t>(length);
  if (length >= 4 && pick(0, 2) != 0) {
    m.loopStart = static_cast<std::uint16_t>(pick(0, length - 2));
    // Loops as short as one byte (which stop) and loops past the end the note started with.
    m.loopEnd = static_cast<std::uint16_t>(pick(m.loopStart + 1, length + (pick(0, 3) ? 0 : 40)));
  }
  // Near the end often, where stretches are short and end mid-pair.
  m.position = static_cast<std::uint16_t>(pick(0, 1) ? pick(0, length + 2)
                                                     : std::max(0, length - pick(0, 40)));
  m.fraction = static_cast<std::uint8_t>(pick(0, 255));
  switch (pick(0, 5)) {  // below a byte (interpolated), about a byte, to four, any
    case 0:
      m.step = static_cast<std::uint16_t>(pick(1, 255));
      break;
    case 1:
      m.step = static_cast<std::uint16_t>(pick(240, 272));
      break;
    case 2:
      m.step = static_cast<std::uint16_t>(pick(496, 528));
      break;
    case 3:
      m.step = static_cast<std::uint16_t>(pick(256, 1'024));
      break;
    case 4:
      m.step = static_cast<std::uint16_t>(pick(0, 3) ? pick(1, 64) : 0);
      break;
    default:
      m.step = static_cast<std::uint16_t>(pick(1, 0xFFFF));
      break;
  }
  m.volume = 64;
  m.sample = 1;  // sounding; the data comes from `sample`
  k.sample.resize(std::max(m.end, m.loopEnd));
  for (std::uint8_t& b : k.sample) b = static_cast<std::uint8_t>(pick(0, 255));
  k.row = pick(0, kVolumeRows - 1);
  k.stereo = pick(0, 1) != 0;
  k.store = pick(0, 1) != 0;
  k.pairs = pick(0, 3) == 0 ? pick(1, 8) : pick(1, 700);
  return k;
}

TEST(MixerForms, EveryFormMakesThePlainLoopsBytesAndState) {
  const auto table = VolumeTableBytes();
  const std::vector<MixForm> forms = forms::Runnable<MixForm>(kMixForms);
  if (forms.size() < 2) GTEST_SKIP() << "the processor runs the plain loop only";
  std::mt19937 rng(20270103);
  for (int trial = 0; trial < 4'000; ++trial) {
    const Case k = RandomCase(rng);
    SCOPED_TRACE(::testing::Message() << "trial " << trial << ": " << Describe(k));
    const auto* row = reinterpret_cast<const std::int8_t*>(table.data() + k.row * 256);
    const int stride = k.stereo ? 4 : 2;
    // Random bytes in the whole run: what an add saturates against, and the other side's
    // bytes in stereo.
    std::vector<std::uint8_t> start(static_cast<std::size_t>(k.pairs * stride));
    for (std::uint8_t& b : start) b = static_cast<std::uint8_t>(rng());
    const auto render = [&](MixForm form, MixChannel& m, std::vector<std::uint8_t>& run) {
      RenderChannel(form, m, k.sample.data(), row, run.data(), k.pairs, k.stereo, k.store);
    };
    for (MixForm form : forms) {
      if (form == MixForm::kPlain) continue;
      SCOPED_TRACE(forms::NameOf(kMixForms, form));
      MixChannel plain = k.channel;
      MixChannel got = k.channel;
      for (int run = 0; run < 3 && plain.sample != 0; ++run) {
        std::vector<std::uint8_t> want_run = start;
        std::vector<std::uint8_t> got_run = start;
        render(MixForm::kPlain, plain, want_run);
        render(form, got, got_run);
        ASSERT_EQ(got_run, want_run) << "run " << run;
        ASSERT_EQ(got.sample, plain.sample) << "run " << run;
        ASSERT_EQ(got.position, plain.position) << "run " << run;
        ASSERT_EQ(got.fraction, plain.fraction) << "run " << run;
        ASSERT_EQ(got.end, plain.end) << "run " << run;
      }
    }
  }
}

// The cases the random ones must reach for the comparison to mean anything: the plain loop
// here is the model test's (mixer_model_test.cpp); this checks the random channels do
// stop, loop, interpolate and saturate.
TEST(MixerForms, RandomChannelsReachEndsLoopsAndSaturation) {
  const auto table = VolumeTableBytes();
  std::mt19937 rng(20270103);
  int stopped = 0, looped = 0, interpolated = 0, saturated = 0;
  for (int trial = 0; trial < 4'000; ++trial) {
    Case k = RandomCase(rng);
    std::vector<std::uint8_t> run(static_cast<std::size_t>(k.pairs * (k.stereo ? 4 : 2)));
    for (std::uint8_t& b : run) b = static_cast<std::uint8_t>(rng());
    const std::uint16_t end = k.channel.end;
    interpolated += (k.channel.step >> 8) == 0 && k.channel.step != 0;
    const std::vector<std::uint8_t> before = run;
    RenderChannel(MixForm::kPlain, k.channel, k.sample.data(),
                  reinterpret_cast<const std::int8_t*>(table.data() + k.row * 256), run.data(),
                  k.pairs, k.stereo, k.store);
    stopped += k.channel.sample == 0;
    looped += k.channel.sample != 0 && k.channel.end != end;
    if (!k.store) {
      for (std::size_t i = 0; i < run.size(); ++i) {
        saturated += (run[i] == 0x7F || run[i] == 0x80) && before[i] != run[i];
      }
    }
  }
  EXPECT_GT(stopped, 400);
  EXPECT_GT(looped, 200);
  EXPECT_GT(interpolated, 400);
  EXPECT_GT(saturated, 400);
}

}  // namespace
}  // namespace tidemark::music
