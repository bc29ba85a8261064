#include "video/colour_tables.h"

#include <algorithm>
#include <array>

#include "video/cache_file.h"

namespace tidemark::video {
namespace {

constexpr int kRampRows = 23;  // rows 0-22: black towards the full colour
constexpr int kWhiteRows = 9;  // rows 23-31: the full colour towards white

// One channel of a shade ramp: an 8.8 fixed-point accumulator in 16 bits.
struct Ramp {
  std::uint16_t accumulator = 0;
  std::uint16_t step = 0;

  std::uint8_t Level() const { return static_cast<std::uint8_t>(accumulator >> 8); }
  void Advance() { accumulator = static_cast<std::uint16_t>(accumulator + step); }
  // Keeps the accumulator, so the ramp goes on from the level it has reached. A channel of 63
  // climbs by 701 a row to 16,123, level 62, and then gets a step of 28. A channel of 0 gets
  // 1,792, or 7 levels a row. Level() must not exceed 63 here, or the difference turns negative.
  void AimAtWhite() { step = static_cast<std::uint16_t>((63 - Level()) * 256 / kWhiteRows); }
};

platform::FarPtr Offset(platform::FarPtr base, std::uint16_t by) {
  return {static_cast<std::uint16_t>(base.offset + by), base.segment};
}

// The tables depend on the base palette alone, so a process calculates each at most once:
// a run that finds no usable file pays for it, and so does a fuzzer feeding damaged files
// thousands of times a second, only the first time.
const std::array<std::uint8_t, kShadeTableBytes>& BaseShadeTable() {
  static const auto* table = [] {
    auto* t = new std::array<std::uint8_t, kShadeTableBytes>;
    ComputeShadeTable(NearestColourSearch(BasePalette()), BasePalette(), *t);
    return t;
  }();
  return *table;
}

const std::array<std::uint8_t, kBlendTableBytes>& BaseBlendTable() {
  static const auto* table = [] {
    auto* t = new std::array<std::uint8_t, kBlendTableBytes>;
    ComputeBlendTable(NearestColourSearch(BasePalette()), BasePalette(), *t);
    return t;
  }();
  return *table;
}

}  // namespace

void ComputeShadeTable(const NearestColourSearch& search,
                       std::span<const std::uint8_t, kPaletteBytes> palette,
                       std::span<std::uint8_t, kShadeTableBytes> shade) {
  for (int c = 0; c < 256; ++c) {
    const Rgb colour = ColourAt(palette, static_cast<std::uint8_t>(c));
    Ramp r{0, static_cast<std::uint16_t>(colour.r * 256 / kRampRows)};
    Ramp g{0, static_cast<std::uint16_t>(colour.g * 256 / kRampRows)};
    Ramp b{0, static_cast<std::uint16_t>(colour.b * 256 / kRampRows)};
    for (int row = 0; row < kRampRows + kWhiteRows; ++row) {
      // The new step is set before row 23 is looked up but first counts in row 24. Row 31 is
      // therefore eight steps on, and a channel of 0 ends at 56, not 63.
      if (row == kRampRows) {
        r.AimAtWhite();
        g.AimAtWhite();
        b.AimAtWhite();
      }
      shade[static_cast<std::size_t>(row * 256 + c)] =
          search.Find({r.Level(), g.Level(), b.Level()});
      r.Advance();
      g.Advance();
      b.Advance();
    }
  }
}

std::uint8_t BlendEntry(const NearestColourSearch& search,
                        std::span<const std::uint8_t, kPaletteBytes> palette, std::uint8_t a,
                        std::uint8_t b) {
  const Rgb ca = ColourAt(palette, a);
  const Rgb cb = ColourAt(palette, b);
  // The halves are rounded down: channels of 63 and 20 mix to 41.
  return search.Find({static_cast<std::uint8_t>((ca.r + cb.r) >> 1),
                      static_cast<std::uint8_t>((ca.g + cb.g) >> 1),
                      static_cast<std::uint8_t>((ca.b + cb.b) >> 1)});
}

void ComputeBlendTable(const NearestColourSearch& search,
                       std::span<const std::uint8_t, kPaletteBytes> palette,
                       std::span<std::uint8_t, kBlendTableBytes> blend) {
  // The mix of a and b is the mix of b and a: each pair is searched once.
  for (int a = 0; a < 256; ++a) {
    // Starting at b = a takes 32,896 searches instead of 65,536; on the diagonal both writes hit
    // the same entry.
    for (int b = a; b < 256; ++b) {
      const std::uint8_t entry =
          BlendEntry(search, palette, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
      blend[static_cast<std::size_t>(a * 256 + b)] = entry;
      blend[static_cast<std::size_t>(b * 256 + a)] = entry;
    }
  }
}

void BuildColourTables(platform::MachineInterface& m, const ColourTableBuffers& buffers) {
  const auto base = BasePalette();
  std::copy(base.begin(), base.end(), buffers.paletteCopy.begin());
  CacheFiles files(m, Offset(buffers.shadeBlock, kShadeBlockNameArea));

  std::uint8_t* shade = m.memory().Pointer(buffers.shadeBlock.Linear(), kShadeTableBytes);
  files.LoadOrCompute({'C', buffers.shadeBlock, static_cast<std::uint16_t>(kShadeTableBytes)},
                      [&] {
                        const auto& table = BaseShadeTable();
                        std::copy(table.begin(), table.end(), shade);
                      });

  // "B" passes through FrameBuffer, a block DOS can reach.
  std::uint8_t* frame = m.memory().Pointer(buffers.frameBuffer.Linear(), kBlendTableBytes);
  const CacheFile blendFile{'B', buffers.frameBuffer, kBlendFileBytes};
  if (files.Load(blendFile)) {
    std::copy(frame, frame + kBlendFileBytes, buffers.blendTable.begin());
    static const std::uint8_t last =
        BlendEntry(NearestColourSearch(BasePalette()), BasePalette(), 255, 255);
    buffers.blendTable[kBlendFileBytes] = last;
    return;
  }
  const auto& blend = BaseBlendTable();
  std::copy(blend.begin(), blend.end(), buffers.blendTable.begin());
  std::copy(blend.begin(), blend.end(), frame);
  files.Save(blendFile);
}

}  // namespace tidemark::video
