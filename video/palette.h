// The fixed 256-colour palette every picture is drawn with, and its 32 fade steps.
// Colours are three bytes (red, green, blue), each 0 to 63 as the VGA colour table takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tidemark::video {

inline constexpr std::size_t kPaletteBytes = 768;
inline constexpr std::size_t kFadeSteps = 32;
inline constexpr std::size_t kFadePaletteBytes = kFadeSteps * kPaletteBytes;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

// BasePalette: 0-15 the text-mode colours, then blue, green, cyan, red, magenta, fire and
// grey ramps.
std::span<const std::uint8_t, kPaletteBytes> BasePalette();

inline Rgb ColourAt(std::span<const std::uint8_t, kPaletteBytes> palette, std::uint8_t index) {
  const std::size_t at = std::size_t{index} * 3;
  return {palette[at], palette[at + 1], palette[at + 2]};
}

// FadePalettes: steps 0-15 darken from black to fifteen sixteenths of the colour, step 16
// is the palette itself, steps 17-31 brighten towards white.
void BuildFadePalettes(std::span<const std::uint8_t, kPaletteBytes> palette,
                       std::span<std::uint8_t, kFadePaletteBytes> fade);

}  // namespace tidemark::video
