// The invitation pages of part 2: each page prepared once into a smoothed HeightMap kept
// in the PictureStore with a copy of its record, brought back at a page turn, and lit
// every frame as a relief by a spotlight through the LightMap and ShadeTable.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "forms/forms.h"
#include "raster/round_light_map.h"
#include "video/image_ops.h"
#include "video/picture_pack.h"

namespace tidemark::video {

inline constexpr std::uint32_t kHeightMapBytes = 64'000;
inline constexpr std::size_t kShadeBytes = 32 * 256;
using FrameBytes = std::span<std::uint8_t, 65'536>;

// Prepare page: the record decoded into `frame`, each pixel's colour turned into its
// height in `work0`, then smoothed once.
DecodeResult PreparePage(std::span<const std::uint8_t> record, FrameBytes frame, Image work0);

// Twelve entries, each a HeightMap followed by a copy of the page's record.
class PictureStore {
 public:
  struct Entry {
    std::uint32_t address = 0;  // linear, where the entry lies
    std::uint32_t recordSize = 0;
  };

  static std::uint32_t EntryBytes(std::span<const std::uint8_t> record) {
    return kHeightMapBytes + static_cast<std::uint32_t>(record.size());
  }
  // Fills the entry memory `at` (EntryBytes long, at linear `address`) with the height map
  // in `work0` and the record, and remembers it as page's.
  void Keep(std::size_t page, std::uint32_t address, std::uint8_t* at, Image work0,
            std::span<const std::uint8_t> record);
  // Decode page: the height map back into `work0`, the record copy decoded into `frame`.
  DecodeResult Bring(const std::uint8_t* at, std::size_t page, FrameBytes frame, Image work0) const;

  const Entry& entry(std::size_t page) const { return entries_[page]; }

 private:
  std::array<Entry, kPageCount> entries_{};
};

struct PageLighting {
  const std::uint8_t* heights;  // WorkImage 0, 64,000 bytes
  const std::uint8_t* colours;  // FrameBuffer, the page's colours
  std::span<const std::uint8_t, raster::kLightMapBytes> lightMap;
  std::span<const std::uint8_t, kShadeBytes> shade;
  std::uint8_t* out;  // WorkImage 1, 64,000 bytes
  // The light map's round model, where it has one: the AVX-512 path then computes the
  // levels of chunks that would read many light-map rows.
  const raster::RoundLightMap* round = nullptr;
};

// The forms of the light pass, all with the same result: the plain loop, and ones with
// AVX2 and AVX-512 vectors.
enum class LightForm { kPortable, kAvx2, kAvx512 };
inline constexpr std::array<forms::Form, 3> kLightFormList = {
    {{"portable", forms::Level::kPortable},
     {"avx2", forms::Level::kAvx2},
     {"avx512", forms::Level::kAvx512}}};
inline constexpr forms::Loop kLightForms{"light", kLightFormList};
// The form the program runs.
inline LightForm ChosenLightForm() {
  return forms::Chosen<LightForm>(kLightForms);
}

// Light page at the light position (lx, ly): rows 1 to 198 get the light map's level at
// the spot moved by the height map's slopes, shaded to their colour. Rows 0 and 199 have
// no vertical neighbour; they take the levels of rows 1 and 198. `form` must be one the
// processor runs.
void LightPage(const PageLighting& p, std::int16_t lx, std::int16_t ly,
               LightForm form = ChosenLightForm());

}  // namespace tidemark::video
