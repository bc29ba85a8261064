#include "video/invitation_pages.h"

#include <algorithm>

#include "video/invitation_pages_simd.h"

namespace tidemark::video {
namespace {

// A light coordinate outside 0..255 reads entry 0, not the nearest edge; negative ones
// read as unsigned lie past 255 too, so one compare does.
inline std::uint16_t Wrapped(std::uint16_t c) {
  return c <= 255 ? c : std::uint16_t{0};
}

}  // namespace

DecodeResult PreparePage(std::span<const std::uint8_t> record, FrameBytes frame, Image work0) {
  const DecodeResult r = DecodePicture(record, frame);
  const std::uint8_t* heights = frame.data() + kHeightTableOffset;
  for (std::uint32_t p = 0; p < kHeightMapBytes; ++p) work0[p] = heights[frame[p]];
  Smooth(work0.data(), kPageWidth, kPageHeight, 2, 1, 9);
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

namespace {

void LightPagePortable(const PageLighting& p, std::int16_t lx, std::int16_t ly) {
  // Both passes in one, a row at a time: the shade pass is per pixel, so fusing changes no
  // result. First the row's light-map indices, in 16-bit arithmetic that wraps as the
  // signed one does (a loop the compiler vectorises), then two look-ups per pixel.
  std::array<std::uint16_t, kPageWidth> uBase;
  for (int x = 0; x < kPageWidth; ++x) uBase[x] = static_cast<std::uint16_t>(lx + (x >> 1));
  // Local copies of the pointers: the byte stores could alias `p`, which would make the
  // compiler reload them for every pixel.
  const std::uint8_t* const lightMap = p.lightMap.data();
  const std::uint8_t* const shade = p.shade.data();
  const std::uint8_t* const heights = p.heights;
  const std::uint8_t* const colours = p.colours;
  std::uint8_t* const out = p.out;
  std::array<std::uint16_t, kPageWidth> index;
  // Row `row` lit with the slopes and light row of row `from`: itself, but for rows 0 and
  // 199, which have no vertical neighbour and take the levels of rows 1 and 198.
  const auto lightRow = [&](int row, int from) {
    const std::uint8_t* s = heights + from * kPageWidth;
    const auto vBase = static_cast<std::uint16_t>(ly + ((from + 1) >> 1));
    for (int x = 0; x < kPageWidth; ++x) {
      const std::uint16_t u = Wrapped(static_cast<std::uint16_t>(uBase[x] - s[x + 1] + s[x - 1]));
      const std::uint16_t v =
          Wrapped(static_cast<std::uint16_t>(vBase - s[x + kPageWidth] + s[x - kPageWidth]));
      index[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>((v << 8) | u);
    }
    const std::uint8_t* c = colours + row * kPageWidth;
    std::uint8_t* d = out + row * kPageWidth;
    for (int x = 0; x < kPageWidth; ++x) {
      // Levels are 1 to 30; the mask keeps a foreign map inside the table.
      d[x] = shade[((lightMap[index[static_cast<std::size_t>(x)]] & 31u) << 8) | c[x]];
    }
  };
  ForEachLitRow(lightRow);
}
}  // namespace

void LightPage(const PageLighting& p, std::int16_t lx, std::int16_t ly, LightForm form) {
#if TIDEMARK_FORMS_X86
  switch (form) {
    case LightForm::kAvx512:
      return LightPageAvx512(p, lx, ly);
    case LightForm::kAvx2:
      return LightPageAvx2(p, lx, ly);
    case LightForm::kPortable:
      break;
  }
#else
  static_cast<void>(form);
#endif
  LightPagePortable(p, lx, ly);
}

}  // namespace tidemark::video
