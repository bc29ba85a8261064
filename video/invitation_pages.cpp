#include "video/invitation_pages.h"

#include <algorithm>

namespace tidemark::video {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// A light coordinate outside 0..255 reads entry 0, not the nearest edge.
inline std::int16_t Wrapped(std::int16_t c) {
  return static_cast<std::uint16_t>(c) <= 255 ? c : std::int16_t{0};
}

}  // namespace

DecodeResult PreparePage(std::span<const std::uint8_t> record, FrameBytes frame, Image work0) {
  const DecodeResult r = DecodePicture(record, frame);
  const std::uint8_t* heights = frame.data() + kHeightTableOffset;
  for (std::uint32_t p = 0; p < kHeightMapBytes; ++p) work0[p] = heights[frame[p]];
  Smooth(work0.data(), kWidth, kHeight, 2, 1, 9);
  return r;
}

void PictureStore::Keep(std::size_t page, std::uint32_t address, std::uint8_t* at, Image work0,
                        std::span<const std::uint8_t> record) {
  std::copy(work0.begin(), work0.begin() + kHeightMapBytes, at);
  std::copy(record.begin(), record.end(), at + kHeightMapBytes);
  entries_[page] = {address, static_cast<std::uint32_t>(record.size())};
}

DecodeResult PictureStore::Bring(const std::uint8_t* at, std::size_t page, FrameBytes frame,
                                 Image work0) const {
  std::copy(at, at + kHeightMapBytes, work0.begin());
  return DecodePicture({at + kHeightMapBytes, entries_[page].recordSize}, frame);
}

void LightPage(const PageLighting& p, std::int16_t lx, std::int16_t ly) {
  // Both passes in one: each row's light-map indices first (a loop the compiler
  // vectorises), then the two table look-ups per pixel. The shade pass is per pixel, so
  // fusing changes no result.
  std::array<std::uint16_t, kWidth> index;
  const auto shadeRow = [&](int row) {
    const std::uint8_t* colours = p.colours + row * kWidth;
    std::uint8_t* out = p.out + row * kWidth;
    for (int x = 0; x < kWidth; ++x) {
      // Levels are 1 to 30; the mask keeps a foreign map inside the table.
      const unsigned level = p.lightMap[index[static_cast<std::size_t>(x)]] & 31u;
      out[x] = p.shade[(level << 8) | colours[x]];
    }
  };
  for (int r = 1; r <= kHeight - 2; ++r) {
    const std::uint8_t* s = p.heights + r * kWidth;
    const auto vBase = static_cast<std::int16_t>(ly + ((r + 1) >> 1));
    for (int x = 0; x < kWidth; ++x) {
      const auto gx = static_cast<std::int16_t>(s[x + 1] - s[x - 1]);
      const auto gy = static_cast<std::int16_t>(s[x + kWidth] - s[x - kWidth]);
      const std::int16_t u = Wrapped(static_cast<std::int16_t>(lx + (x >> 1) - gx));
      const std::int16_t v = Wrapped(static_cast<std::int16_t>(vBase - gy));
      index[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>((v << 8) | u);
    }
    shadeRow(r);
    if (r == 1) shadeRow(0);
    if (r == kHeight - 2) shadeRow(kHeight - 1);
  }
}

}  // namespace tidemark::video
