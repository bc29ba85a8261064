#include "music/sb/mixer.h"

#include <algorithm>
#include <cstring>

namespace tidemark::music {
namespace {

// The end test of one slot: at the end a looping channel jumps back to its loop start
// and tests again; false once the channel stops.
// Kept: the fraction stays and the whole bytes past the end are dropped, as the original's
// mixer does, so a loop's restart loses the overshoot.
// A loop too short to hold one output position would repeat the test forever; it stops.
bool PassEnd(const MixChannel& m, std::uint32_t& position, std::uint32_t& end) {
  while (position + 1 >= end) {
    if (m.loopEnd == 0 || m.loopStart + 1u >= m.loopEnd) return false;
    end = m.loopEnd;
    position = m.loopStart;
  }
  return true;
}

std::uint8_t AddSaturated(std::uint8_t slot, int a) {
  const int sum = static_cast<std::int8_t>(slot) + a;
  return static_cast<std::uint8_t>(std::clamp(sum, -128, 127));
}

// Slots the channel can play from here before the end test next holds: slot j reads
// position + floor((fraction + j * step) / 256), which must stay below end - 1.
std::uint32_t SlotsBeforeEnd(std::uint32_t position, std::uint32_t fraction, std::uint32_t end,
                             std::uint32_t step) {
  if (position + 1 >= end) return 0;
  if (step == 0) return 0xFFFFFFFFu;
  const std::uint32_t room = (end - 1 - position) * 256 - fraction;
  return (room + step - 1) / step;
}

// One channel over the whole run, with its step, interpolation choice, slot stride and
// store-or-add fixed for the loop; each iteration makes the two slots of one pair. The end
// test is made once per stretch of slots that cannot reach the end, which gives the same
// slots as testing before each one.
template <bool kInterpolate, bool kStore, int kStride>
void Render(MixChannel& m, const std::uint8_t* data, const std::int8_t* row, std::uint8_t* run,
            int pairs) {
  std::uint32_t position = m.position;
  std::uint32_t end = m.end;
  std::uint32_t fraction = m.fraction;
  const std::uint32_t step = m.step;
  const int slots = 2 * pairs;
  int slot = 0;
  while (slot < slots) {
    if (position + 1 >= end && !PassEnd(m, position, end)) {
      m.sample = 0;
      if constexpr (kStore) {
        for (; slot < slots; ++slot) run[(slot >> 1) * kStride + (slot & 1)] = 0;
      }
      break;
    }
    const int stretch = static_cast<int>(std::min<std::uint32_t>(
        SlotsBeforeEnd(position, fraction, end, step), static_cast<std::uint32_t>(slots - slot)));
    // Position and fraction as one 16.8 value while no end can come.
    std::uint32_t at = position << 8 | fraction;
    // One slot at `out` from the position `at`, which then moves on by the step.
    const auto slot_at = [&](std::uint8_t* out) {
      const std::uint32_t i = at >> 8;
      const int s0 = static_cast<std::int8_t>(data[i]);
      int v = s0;
      if constexpr (kInterpolate) {
        const int s1 = static_cast<std::int8_t>(data[i + 1]);
        const int half = static_cast<int>((at & 0xFF) >> 1);
        v = s0 + ((((s1 >> 1) - (s0 >> 1)) * half) >> 6);  // floor of / 64
      }
      const int a = row[static_cast<std::uint8_t>(v)];
      if constexpr (kStore) {
        *out = static_cast<std::uint8_t>(a);
      } else {
        *out = AddSaturated(*out, a);
      }
      at += step;
    };
    // A stretch that begins on a pair's second slot finishes that pair first; then whole
    // pairs, then a first slot left over.
    std::uint8_t* out = run + (slot >> 1) * kStride + (slot & 1);
    int k = 0;
    if ((slot & 1) != 0 && stretch > 0) {
      slot_at(out);
      out += kStride - 1;
      k = 1;
    }
    for (; k + 2 <= stretch; k += 2, out += kStride) {
      slot_at(out);
      slot_at(out + 1);
    }
    if (k < stretch) slot_at(out);
    slot += stretch;
    position = (at >> 8) & 0xFFFFu;
    fraction = at & 0xFF;
  }
  m.position = static_cast<std::uint16_t>(position);
  m.fraction = static_cast<std::uint8_t>(fraction);
  m.end = static_cast<std::uint16_t>(end);
}

using RenderFn = void (*)(MixChannel&, const std::uint8_t*, const std::int8_t*, std::uint8_t*, int);

template <int kStride>
RenderFn Choose(bool interpolate, bool store) {
  if (interpolate) return store ? &Render<true, true, kStride> : &Render<true, false, kStride>;
  return store ? &Render<false, true, kStride> : &Render<false, false, kStride>;
}

}  // namespace

void Mixer::Place(std::uint16_t segment) {
  block_ = std::uint32_t{segment} << 4;
  layout_ = PlaceMixBlock(segment);
}

std::array<std::uint8_t, kVolumeTableBytes> VolumeTableBytes() {
  std::array<std::uint8_t, kVolumeTableBytes> table{};
  for (int r = 0; r < kVolumeRows; ++r) {
    for (int s = -128; s < 128; ++s) {
      table[r * 256 + static_cast<std::uint8_t>(s)] = static_cast<std::uint8_t>(VolumeEntry(r, s));
    }
  }
  return table;
}

void Mixer::BuildVolumeTable() {
  const auto table = VolumeTableBytes();
  std::copy(table.begin(), table.end(), memory_.Pointer(volumeTable(), kVolumeTableBytes));
}

void Mixer::Start(std::uint16_t rate, bool stereo) {
  stereo_ = stereo;
  ring_ = OutputRing::For(rate, stereo);
}

std::uint16_t Mixer::RunCount(PlayerState state, MixerCard& card) const {
  if (state < PlayerState::kPlaying) return ring_.BaseChunk;
  const int play = card.ReadPlayOffset() & ~1;
  int target = play + ring_.Lead;
  if (target >= ring_.RingSize) target -= ring_.RingSize;
  int count = target - ring_.WritePos;
  if (count < 0) count += ring_.RingSize;
  // A run never leaves the ring region; the next one makes up the rest.
  if (ring_.WritePos + count >= kRingRegionBytes) count = kRingRegionBytes - ring_.WritePos;
  return static_cast<std::uint16_t>(count);
}

void Mixer::MixRun(PlayerState& state, std::span<MixChannel> channels, std::uint8_t mixVolume,
                   MixerCard& card) {
  if (state >= PlayerState::kEnded) {
    for (MixChannel& m : channels) m.sample = 0;
  }
  const int count = RunCount(state, card);
  const int group = stereo_ ? 4 : 2;
  const int pairs = count / group;
  if (pairs == 0) return;
  const int bytes = pairs * group;
  std::uint8_t* run = memory_.Pointer(ringStart() + ring_.WritePos, bytes);
  const std::uint8_t* table = memory_.Pointer(volumeTable(), kVolumeTableBytes);
  for (std::size_t c = 0; c < channels.size(); ++c) {
    MixChannel& m = channels[c];
    const int side = c % 4;
    const bool right = stereo_ && (side == 1 || side == 2);
    const bool store = stereo_ ? c < 2 : c == 0;
    std::uint8_t* slots = run + (right ? 2 : 0);
    if (m.sample == 0) {
      if (store) {
        for (int p = 0; p < pairs; ++p) slots[p * group] = slots[p * group + 1] = 0;
      }
      continue;
    }
    const int r = std::min((m.volume * mixVolume) >> 8, kVolumeRows - 1);
    const auto* row = reinterpret_cast<const std::int8_t*>(table + r * 256);
    const std::uint8_t* data = memory_.Pointer(m.sample, std::max(m.end, m.loopEnd));
    const bool interpolate = (m.step >> 8) == 0;  // the sample is being stretched
    const RenderFn render = stereo_ ? Choose<4>(interpolate, store) : Choose<2>(interpolate, store);
    render(m, data, row, slots, pairs);
  }
  FinishRun(run, bytes);
  ring_.RunEnd = static_cast<std::uint16_t>(ring_.WritePos + bytes);
  if (ring_.RunEnd >= ring_.RingSize) {
    const int over = ring_.RunEnd - ring_.RingSize;
    std::uint8_t* start = memory_.Pointer(ringStart(), kRingRegionBytes);
    std::memmove(start, start + ring_.RingSize, over);
    ring_.WritePos = static_cast<std::uint16_t>(over);
  } else {
    ring_.WritePos = ring_.RunEnd;
  }
  if (state == PlayerState::kPrimed) {
    state = PlayerState::kPlaying;
    card.StartCardOutput();
  }
}

// Signed to unsigned; in stereo each group (left, left, right, right) becomes two frames.
void Mixer::FinishRun(std::uint8_t* run, int bytes) const {
  for (int i = 0; i < bytes; ++i) run[i] ^= 0x80;
  if (!stereo_) return;
  for (int i = 0; i < bytes; i += 4) std::swap(run[i + 1], run[i + 2]);
}

}  // namespace tidemark::music
