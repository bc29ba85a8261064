// The mixer against a slot-by-slot model written from its rules (end test, interpolation,
// volume row, advance, store or saturating add, mono and stereo layout, conversion, wrap),
// over random channels, for several consecutive runs. The mixer itself renders in stretches
// between end tests; the model tests the end before every slot, so the two share no code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "music/sb/mixer.h"

namespace tidemark::music {
namespace {

class QuietCard final : public MixerCard {
 public:
  std::uint16_t ReadPlayOffset() override { return 0; }
  void StartCardOutput() override {}
};

// Rounds down, where C++ division truncates: -1 gives -1, -64 gives -1 and -65 gives -2.
int FloorDiv64(int a) {
  return a >= 0 ? a / 64 : -((-a + 63) / 64);
}

// One channel as the model keeps it.
struct ModelChannel {
  bool sounding;
  std::uint32_t at;
  int position, fraction, step, volume, end, loopStart, loopEnd;
};

// Reads samples from the memory the mixer also uses, but writes to a ring of its own. The test
// fills the leading members by position, so their order matters.
struct Model {
  platform::PhysicalMemory& memory;
  bool stereo;
  int mixVolume;
  int baseChunk, ringSize;
  std::vector<ModelChannel> channels;
  // Sized for the whole region, not ringSize, because a run may pass the ring's end before its
  // tail is moved back.
  std::vector<std::uint8_t> ring = std::vector<std::uint8_t>(kRingRegionBytes, 0);
  int writePos = 0;

  int Sample(const ModelChannel& m, int i) const {
    return static_cast<std::int8_t>(memory.Read8(m.at + static_cast<std::uint32_t>(i)));
  }

  // One slot of channel m; false once it has stopped.
  bool Slot(ModelChannel& m, int& a) const {
    // The last byte serves only as interpolation partner: with end 20, position 18 plays and 19
    // jumps or stops. The jump leaves the fraction alone. A loop needs loopEnd of at least
    // loopStart + 2, or this would never finish.
    while (m.position + 1 >= m.end) {
      if (m.loopEnd == 0) return m.sounding = false;
      m.end = m.loopEnd;
      m.position = m.loopStart;
    }
    const int s0 = Sample(m, m.position);
    int v = s0;
    // Only steps below one byte interpolate. With s0 10, s1 7 and fraction 0x50, (3 - 5) * 40 =
    // -80 floors to -2, so v is 8; truncation would give 9.
    if ((m.step >> 8) == 0) {
      const int s1 = Sample(m, m.position + 1);
      v = s0 + FloorDiv64(((s1 >> 1) - (s0 >> 1)) * (m.fraction >> 1));
    }
    const int s = static_cast<std::int8_t>(static_cast<std::uint8_t>(v));
    // Volume 64 with mixVolume 255 gives row 63, which halves. Row 0 is not quite mute: -128 still
    // gives -1.
    const int row = (m.volume * mixVolume) >> 8;
    a = s * (row + 1) / 128;
    // The carry must reach position before the fraction is masked: fraction 0x80 plus step 0x0180
    // moves two bytes and leaves 0.
    m.fraction += m.step & 0xFF;
    m.position = (m.position + (m.step >> 8) + (m.fraction >> 8)) & 0xFFFF;
    m.fraction &= 0xFF;
    return true;
  }

  // A run of BaseChunk bytes (the state before Playing).
  void Run() {
    const int group = stereo ? 4 : 2;
    // Whole pairs only: 223 mono bytes make 111 pairs, so 222 are written.
    const int pairs = baseChunk / group;
    const int bytes = pairs * group;
    std::vector<int> run(static_cast<std::size_t>(bytes), 0);
    for (std::size_t c = 0; c < channels.size(); ++c) {
      ModelChannel& m = channels[c];
      const bool right = stereo && (c % 4 == 1 || c % 4 == 2);
      const bool store = stereo ? c < 2 : c == 0;
      for (int k = 0; k < 2 * pairs; ++k) {
        // Stereo is mixed as two left slots, then two right: k = 3 on the right lands at 4 + 2 + 1
        // = 7.
        const int at = stereo ? (k / 2) * 4 + (right ? 2 : 0) + k % 2 : k;
        int& slot = run[static_cast<std::size_t>(at)];
        int a = 0;
        if (!m.sounding || !Slot(m, a)) {
          if (store) slot = 0;
          continue;
        }
        // Clamped after each channel, so order counts: 60 + 60 + 60 - 60 gives 67, not 120.
        slot = store ? a : std::clamp(slot + a, -128, 127);
      }
    }
    std::uint8_t* out = ring.data() + writePos;
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(run[i] ^ 0x80);
    if (stereo) {
      // Left, left, right, right becomes alternating left and right frames.
      for (int i = 0; i < bytes; i += 4) std::swap(out[i + 1], out[i + 2]);
    }
    const int run_end = writePos + bytes;
    writePos = run_end;
    // Six runs get here only in stereo at the lowest rates: at 6,000 Hz a run is 240 bytes and the
    // ring 1,408, so the sixth ends at 1,440 and 32 bytes move to the start.
    if (run_end >= ringSize) {
      std::memmove(ring.data(), ring.data() + ringSize,
                   static_cast<std::size_t>(run_end - ringSize));
      writePos = run_end - ringSize;
    }
  }
};

TEST(MixerModel, RandomChannelsMatchTheSlotBySlotRules) {
  std::mt19937 rng(20261224);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int trial = 0; trial < 300; ++trial) {
    const bool stereo = pick(0, 1) != 0;
    const int n = pick(0, 1) ? 8 : 4;
    const int rate = pick(6'000, 22'000);
    const int mix_volume = pick(0, 255);
    platform::PhysicalMemory memory{0};
    Mixer mixer{memory};
    mixer.Place(0x2000);
    mixer.BuildVolumeTable();
    mixer.Start(static_cast<std::uint16_t>(rate), stereo);
    const int frames = rate / 50;
    Model model{memory,
                stereo,
                mix_volume,
                stereo ? 2 * frames : frames,
                stereo ? 16 * frames - 512 : 16 * frames,
                {}};
    std::array<MixChannel, 8> channels{};
    for (int c = 0; c < n; ++c) {
      // A 64 KB page per channel, above the mixer's block at 0x20000, keeps sample data clear of
      // the ring.
      const std::uint32_t at = 0x30000 + static_cast<std::uint32_t>(c) * 0x10000;
      const int length = pick(0, 4) == 0 ? pick(0, 3) : pick(2, 3'000);
      for (int i = 0; i < length + 2; ++i) {
        memory.Write8(at + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(pick(0, 255)));
      }
      MixChannel& m = channels[c];
      m.sample = pick(0, 6) == 0 ? 0 : at;
      m.fraction = static_cast<std::uint8_t>(pick(0, 255));
      m.step = static_cast<std::uint16_t>(pick(0, 1) ? pick(0x10, 0xFF) : pick(0x100, 0x7FFF));
      m.volume = static_cast<std::uint8_t>(pick(0, 64));
      m.end = static_cast<std::uint16_t>(length);
      if (length >= 10 && pick(0, 1)) {
        m.loopStart = static_cast<std::uint16_t>(pick(0, length - 8));
        m.loopEnd = static_cast<std::uint16_t>(pick(m.loopStart + 2, length));
      }
      model.channels.push_back({m.sample != 0, at, m.position, m.fraction, m.step, m.volume, m.end,
                                m.loopStart, m.loopEnd});
    }
    QuietCard card;
    for (int run = 0; run < 6; ++run) {
      // Set afresh for each run, so the mixer keeps to the fixed run length the model assumes.
      PlayerState state = PlayerState::kStopped;
      mixer.MixRun(state, std::span(channels.data(), static_cast<std::size_t>(n)),
                   static_cast<std::uint8_t>(mix_volume), card);
      model.Run();
      SCOPED_TRACE(::testing::Message() << "trial " << trial << " run " << run << " stereo "
                                        << stereo << " channels " << n << " rate " << rate);
      ASSERT_EQ(mixer.ring().WritePos, model.writePos);
      for (int i = 0; i < kRingRegionBytes; ++i) {
        ASSERT_EQ(memory.Read8(mixer.ringStart() + static_cast<std::uint32_t>(i)), model.ring[i])
            << "ring byte " << i;
      }
      for (int c = 0; c < n; ++c) {
        const MixChannel& m = channels[c];
        const ModelChannel& e = model.channels[static_cast<std::size_t>(c)];
        ASSERT_EQ(m.sample != 0, e.sounding) << "channel " << c;
        // Once stopped, a channel's leftover position and fraction are not compared.
        if (!e.sounding) continue;
        ASSERT_EQ(m.position, e.position) << "channel " << c;
        ASSERT_EQ(m.fraction, e.fraction) << "channel " << c;
        ASSERT_EQ(m.end, e.end) << "channel " << c;
      }
    }
  }
}

}  // namespace
}  // namespace tidemark::music
