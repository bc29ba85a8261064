// The image operations the backgrounds are generated with and the page height maps are
// smoothed with: a seeded generator, dots, growth, smoothing, thresholds, embossing,
// radial ramps and clipped lines over 320x200 palette-index images.
#pragma once

#include <cstdint>
#include <span>

namespace tidemark::video {

// WorkImage 0 and 1 are 64 KB buffers used as 320x200 images.
inline constexpr std::uint32_t kWorkImageBytes = 65'536;
using Image = std::span<std::uint8_t, kWorkImageBytes>;

// The pseudo-random generator of the backgrounds; its sequence fixes the images.
class ImageRandom {
 public:
  static constexpr std::uint16_t kSeed = 0x1111;

  // A value in min to max - 1 (min itself when max = min); the state advances every call.
  std::uint16_t operator()(std::uint16_t min, std::uint16_t max);

  std::uint16_t state = kSeed;
};

// Zeroes the first 65,532 bytes.
void Clear(Image image);
// `count` dots of `value` at random offsets 0 to range - 1.
void Scatter(Image image, ImageRandom& random, int count, std::uint16_t range, std::uint8_t value);
// One in-place pass: the zero neighbours (eight, wrapping round the edges) of every pixel
// that holds `from` become `to`.
void Grow(std::uint8_t* image, int w, int h, std::uint8_t from, std::uint8_t to);
// One in-place pass, wrapping round the edges: (centre x P + neighbour x the seven
// neighbours other than the one below) / divisor, at most 255.
void Smooth(std::uint8_t* image, int w, int h, std::uint8_t centre, std::uint8_t neighbour,
            std::uint16_t divisor);
// Bytes read as signed: below `threshold` gives `lower`, else `upper`.
void TwoBand(std::uint8_t* image, std::uint32_t count, std::int8_t threshold, std::uint8_t upper,
             std::uint8_t lower);
// Compares each source byte with the next (signed): equal, falling or rising. Reads one
// byte past `count`.
void Emboss(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t count,
            std::uint8_t flat, std::uint8_t rise, std::uint8_t fall);

// An inclusive rectangle filled with a dithered ramp of `levels` steps over `radius`
// around a centre.
struct RadialParameters {
  std::int16_t x0, y0, x1, y1;
  std::int16_t cx, cy;
  std::int16_t levels;
  std::int16_t radius;
};
void RadialFill(Image image, const RadialParameters& p, std::uint8_t baseColour,
                ImageRandom& random);

// A line clipped to 320x200 (Cohen-Sutherland), drawn with Bresenham; a line of one
// point draws nothing.
void ClippedLine(Image image, std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                 std::uint8_t colour);

}  // namespace tidemark::video
