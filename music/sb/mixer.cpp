#include "music/sb/mixer.h"

#include <algorithm>
#include <cstring>

#include "forms/x86.h"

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

// One slot at `out` from the 16.8 position `at`.
template <bool kInterpolate, bool kStore>
void SlotAt(const std::uint8_t* data, const std::int8_t* row, std::uint32_t at, std::uint8_t* out) {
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
}

// Where slot `slot` of a channel goes in its run: pairs kStride bytes apart.
template <int kStride>
std::uint8_t* SlotOut(std::uint8_t* run, int slot) {
  return run + (slot >> 1) * kStride + (slot & 1);
}

// The slots `slot` to `slot + count - 1` of a stretch, which cannot reach the end, from
// 16.8 position `at`; returns the position after them. The plain form.
template <bool kInterpolate, bool kStore, int kStride>
std::uint32_t StretchPlain(const std::uint8_t* data, const std::int8_t* row, std::uint8_t* run,
                           int slot, int count, std::uint32_t at, std::uint32_t step) {
  // A stretch that begins on a pair's second slot finishes that pair first; then whole
  // pairs, then a first slot left over.
  std::uint8_t* out = SlotOut<kStride>(run, slot);
  int k = 0;
  if ((slot & 1) != 0 && count > 0) {
    SlotAt<kInterpolate, kStore>(data, row, at, out);
    at += step;
    out += kStride - 1;
    k = 1;
  }
  for (; k + 2 <= count; k += 2, out += kStride) {
    SlotAt<kInterpolate, kStore>(data, row, at, out);
    SlotAt<kInterpolate, kStore>(data, row, at + step, out + 1);
    at += 2 * step;
  }
  if (k < count) {
    SlotAt<kInterpolate, kStore>(data, row, at, out);
    at += step;
  }
  return at;
}

#if TIDEMARK_FORMS_X86
// Steps up to this many 256ths of a byte: 64 slots from a fraction of up to 255 then read
// bytes 0 to 127 of the window (the last one only as an interpolation partner, which needs
// steps below 256), and their offsets from the window's start times 256 stay below 32,768.
constexpr std::uint32_t kWindowStep = 512;

// Byte k of a 64-byte vector from byte 2k + 1 (the high bytes) or 2k (the low bytes) of two
// vectors of words side by side; and slot s of 32 to byte (s / 2) * 4 + s % 2 of 64, where
// the slots of a stereo run go.
struct ByteIndices {
  alignas(64) std::uint8_t high[64];
  alignas(64) std::uint8_t low[64];
  alignas(64) std::uint8_t spread[64];
};
constexpr ByteIndices MakeByteIndices() {
  ByteIndices b{};
  for (int k = 0; k < 64; ++k) {
    b.high[k] = static_cast<std::uint8_t>(2 * k + 1);
    b.low[k] = static_cast<std::uint8_t>(2 * k);
    b.spread[k] = static_cast<std::uint8_t>((k >> 2) * 2 + (k & 1));
  }
  return b;
}
constexpr ByteIndices kByteIndices = MakeByteIndices();

// The first n bits.
TIDEMARK_AVX512 inline __mmask64 FirstBits(int n) {
  return _bzhi_u64(~0ull, static_cast<unsigned>(std::max(n, 0)));
}

// The interpolated values of 32 slots at 16.8 offsets `rel` in the window (low, high).
TIDEMARK_AVX512 inline __m512i Interpolated(__m512i rel, __m512i low, __m512i high) {
  constexpr __mmask64 kHighBytes = 0xAAAAAAAAAAAAAAAAull;
  // Each slot's byte and the next, times 256.
  const __m512i w0 = _mm512_maskz_permutex2var_epi8(kHighBytes, low, rel, high);
  const __m512i w1 = _mm512_maskz_permutex2var_epi8(
      kHighBytes, low, _mm512_add_epi16(rel, _mm512_set1_epi16(0x100)), high);
  const __m512i slope = _mm512_sub_epi16(_mm512_srai_epi16(w1, 9), _mm512_srai_epi16(w0, 9));
  const __m512i half = _mm512_and_si512(_mm512_srli_epi16(rel, 1), _mm512_set1_epi16(0x7F));
  return _mm512_add_epi16(_mm512_srai_epi16(w0, 8),
                          _mm512_srai_epi16(_mm512_mullo_epi16(slope, half), 6));
}

// The bytes of `values` under `mask` stored at `to`, or added with saturation.
template <bool kStore>
TIDEMARK_AVX512 inline void Put(std::uint8_t* to, __mmask64 mask, __m512i values) {
  if constexpr (kStore) {
    _mm512_mask_storeu_epi8(to, mask, values);
  } else {
    _mm512_mask_storeu_epi8(to, mask, _mm512_adds_epi8(_mm512_maskz_loadu_epi8(mask, to), values));
  }
}

// The AVX-512 form: 64 slots at a time. Slot j of a block is at 16.8 offset
// rel_j = fraction + j * step from the block's first whole byte, kept as 16-bit words; its
// high byte is the slot's byte offset in a 128-byte window of the sample, so a byte permute
// with the words as indices fetches each slot's byte into the high byte of its word. The
// interpolation is the plain loop's arithmetic in 16-bit lanes (the product stays within
// +-16,129); the volume row is four registers of the row, picked by the value's top bit.
// Every load and store is masked to the bytes the plain loop reads and writes.
template <bool kInterpolate, bool kStore, int kStride>
TIDEMARK_AVX512 std::uint32_t StretchAvx512(const std::uint8_t* data, const std::int8_t* row,
                                            std::uint8_t* run, int slot, int count,
                                            std::uint32_t at, std::uint32_t step) {
  if (step > kWindowStep) {
    return StretchPlain<kInterpolate, kStore, kStride>(data, row, run, slot, count, at, step);
  }
  if (kStride != 2 && (slot & 1) != 0 && count > 0) {  // pairs are whole from here on
    at = StretchPlain<kInterpolate, kStore, kStride>(data, row, run, slot, 1, at, step);
    ++slot;
    --count;
  }
  std::uint8_t* out = SlotOut<kStride>(run, slot);
  const __m512i lanes = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
                                         16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i steps_low = _mm512_mullo_epi16(lanes, _mm512_set1_epi16(static_cast<short>(step)));
  const __m512i steps_high =
      _mm512_add_epi16(steps_low, _mm512_set1_epi16(static_cast<short>(32 * step)));
  const __m512i high_index = _mm512_load_si512(kByteIndices.high);
  const __m512i low_index = _mm512_load_si512(kByteIndices.low);
  const __m512i spread_index = _mm512_load_si512(kByteIndices.spread);
  constexpr __mmask64 kPairBytes = 0x3333333333333333ull;
  const __m512i row0 = _mm512_loadu_si512(row);
  const __m512i row1 = _mm512_loadu_si512(row + 64);
  const __m512i row2 = _mm512_loadu_si512(row + 128);
  const __m512i row3 = _mm512_loadu_si512(row + 192);
  for (int done = 0; done < count; done += 64) {
    const int n = std::min(count - done, 64);
    const std::uint8_t* first = data + (at >> 8);
    const __m512i fraction = _mm512_set1_epi16(static_cast<short>(at & 0xFF));
    const __m512i rel_low = _mm512_add_epi16(steps_low, fraction);
    const __m512i rel_high = _mm512_add_epi16(steps_high, fraction);
    // The window: the bytes up to the last slot's (and its partner) only.
    const int need =
        static_cast<int>(((at & 0xFF) + static_cast<std::uint32_t>(n - 1) * step) >> 8) + 1 +
        (kInterpolate ? 1 : 0);
    const __m512i window_low = _mm512_maskz_loadu_epi8(FirstBits(std::min(need, 64)), first);
    const __m512i window_high = need > 64
                                    ? _mm512_maskz_loadu_epi8(FirstBits(need - 64), first + 64)
                                    : _mm512_setzero_si512();
    __m512i v;
    if constexpr (kInterpolate) {
      v = _mm512_permutex2var_epi8(Interpolated(rel_low, window_low, window_high), low_index,
                                   Interpolated(rel_high, window_low, window_high));
    } else {
      const __m512i offsets = _mm512_permutex2var_epi8(rel_low, high_index, rel_high);
      v = _mm512_permutex2var_epi8(window_low, offsets, window_high);
    }
    const __m512i a =
        _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), _mm512_permutex2var_epi8(row0, v, row1),
                               _mm512_permutex2var_epi8(row2, v, row3));
    if constexpr (kStride == 2) {
      Put<kStore>(out, FirstBits(n), a);
      out += 64;
    } else {
      // Slot n - 1 is the last written: bytes up to its own in the two 64-byte halves.
      const int bytes = ((n - 1) >> 1) * 4 + ((n - 1) & 1) + 1;
      Put<kStore>(out, kPairBytes & FirstBits(std::min(bytes, 64)),
                  _mm512_permutexvar_epi8(spread_index, a));
      if (bytes > 64) {
        Put<kStore>(out + 64, kPairBytes & FirstBits(bytes - 64),
                    _mm512_permutexvar_epi8(spread_index, _mm512_alignr_epi64(a, a, 4)));
      }
      out += 128;
    }
    at += static_cast<std::uint32_t>(n) * step;
  }
  return at;
}
#endif

// One channel over the whole run, with its step, interpolation choice, slot stride and
// store-or-add fixed for the loop, in the stretch form `kForm`. The end test is made once
// per stretch of slots that cannot reach the end, which gives the same slots as testing
// before each one.
template <MixForm kForm, bool kInterpolate, bool kStore, int kStride>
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
        for (; slot < slots; ++slot) *SlotOut<kStride>(run, slot) = 0;
      }
      break;
    }
    const int stretch = static_cast<int>(std::min<std::uint32_t>(
        SlotsBeforeEnd(position, fraction, end, step), static_cast<std::uint32_t>(slots - slot)));
    // Position and fraction as one 16.8 value while no end can come.
    std::uint32_t at = position << 8 | fraction;
#if TIDEMARK_FORMS_X86
    if constexpr (kForm == MixForm::kAvx512) {
      at = StretchAvx512<kInterpolate, kStore, kStride>(data, row, run, slot, stretch, at, step);
    } else {
      at = StretchPlain<kInterpolate, kStore, kStride>(data, row, run, slot, stretch, at, step);
    }
#else
    at = StretchPlain<kInterpolate, kStore, kStride>(data, row, run, slot, stretch, at, step);
#endif
    slot += stretch;
    position = (at >> 8) & 0xFFFFu;
    fraction = at & 0xFF;
  }
  m.position = static_cast<std::uint16_t>(position);
  m.fraction = static_cast<std::uint8_t>(fraction);
  m.end = static_cast<std::uint16_t>(end);
}

using RenderFn = void (*)(MixChannel&, const std::uint8_t*, const std::int8_t*, std::uint8_t*, int);

template <MixForm kForm, int kStride>
RenderFn Choose(bool interpolate, bool store) {
  if (interpolate) {
    return store ? &Render<kForm, true, true, kStride> : &Render<kForm, true, false, kStride>;
  }
  return store ? &Render<kForm, false, true, kStride> : &Render<kForm, false, false, kStride>;
}

template <MixForm kForm>
RenderFn Choose(bool stereo, bool interpolate, bool store) {
  return stereo ? Choose<kForm, 4>(interpolate, store) : Choose<kForm, 2>(interpolate, store);
}

}  // namespace

void RenderChannel(MixForm form, MixChannel& m, const std::uint8_t* data, const std::int8_t* row,
                   std::uint8_t* run, int pairs, bool stereo, bool store) {
  const bool interpolate = (m.step >> 8) == 0;  // the sample is being stretched
  RenderFn render = Choose<MixForm::kPlain>(stereo, interpolate, store);
#if TIDEMARK_FORMS_X86
  if (form == MixForm::kAvx512) render = Choose<MixForm::kAvx512>(stereo, interpolate, store);
#else
  static_cast<void>(form);
#endif
  render(m, data, row, run, pairs);
}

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
    RenderChannel(form_, m, data, row, slots, pairs, stereo_, store);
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
