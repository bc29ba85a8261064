/*
 * Evaluates a quadratic B-spline in fixed point over a byte-coded keyframe track. EvaluatePath
 * turns the tick into a spline parameter, gets the weights of the keyframes around it from Basis
 * and sums the weighted words into the pose. The built-in keyframes are serialised at compile time
 * into the layout that EvaluatePath reads.
 */
#include "scene3d/camera_path.h"

namespace tidemark::scene3d {
namespace {

constexpr int kDegree = 2;
constexpr std::int32_t kOne = 32768;  // spline values carry 15 fractional bits

// Camera x, y, z, angles 1-3; object angles 1-3, x, y, z.
constexpr std::int16_t kKeyframes[10][12] = {
    {-2, 2, -210, 0, 148, 0, 512, 137, 0, 0, 0, 0},
    {-60, 2, -210, 0, 265, 0, 512, 137, 0, 0, 0, 0},
    {-21, 1, -191, 0, 374, 0, 512, 137, 0, 0, 0, 0},
    {-21, 44, -330, 0, 91, 0, 512, 137, 0, 0, 0, 0},
    {-17, 38, -449, 0, 0, 0, 511, 135, 0, 0, 0, 0},
    {-17, -30, -449, 0, 0, 0, 514, 100, 0, 0, 0, 0},
    {-17, -30, -449, 0, 0, 0, 499, 65, 0, 0, 0, 0},
    {-17, -30, -514, 0, 0, 0, 444, 5, 0, 0, 0, 0},
    {-17, -30, -784, 0, 0, 0, 379, 0, 0, 0, 0, 0},
    {-17, -30, -784, 0, 0, 0, 379, 0, 0, 0, 0, 0},
};

constexpr auto kTrack = [] {
  std::array<std::uint8_t, 2 + sizeof(kKeyframes)> bytes{};
  bytes[0] = sizeof(kKeyframes) & 0xFF;
  bytes[1] = sizeof(kKeyframes) >> 8;
  std::size_t at = 2;
  for (const auto& key : kKeyframes) {
    for (const std::int16_t word : key) {
      bytes[at++] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(word) & 0xFF);
      bytes[at++] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(word) >> 8);
    }
  }
  return bytes;
}();

// The clamped uniform knot vector of a spline through keyframes 0..n.
struct Knots {
  int n;
  // With n = 9 the knots are 2, 2, 2, then 3 to 9, then 10, 10, 10; the repeated ends tie the
  // curve to its first and last keyframes.
  int operator()(int i) const { return i < kDegree ? kDegree : i > n ? n + 1 : i; }
};

// Repeated knots give a zero divisor in Basis; such a term has to count as 0.
std::int32_t Quotient(std::int32_t a, std::int32_t b) {
  return a == 0 || b == 0 ? 0 : a / b;
}

std::int32_t Scaled(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>((std::int64_t{a} * b) >> 15);
}

// Cox-de Boor in fixed point.
std::int32_t Basis(const Knots& knot, int i, int k, std::int32_t u) {
  // The interval is half-open, so at a knot only the piece starting there is active.
  if (k == 0) return knot(i) * kOne <= u && u < knot(i + 1) * kOne ? kOne : 0;
  const std::int32_t w1 = Quotient(knot(i + k + 1) * kOne - u, knot(i + k + 1) - knot(i + 1));
  const std::int32_t w2 = Quotient(u - knot(i) * kOne, knot(i + k) - knot(i));
  return Scaled(Basis(knot, i + 1, k - 1, u), w1) + Scaled(Basis(knot, i, k - 1, u), w2);
}

}  // namespace

std::span<const std::uint8_t> CameraPath() {
  return kTrack;
}

void EvaluatePath(std::span<const std::uint8_t> track, int objects, std::int32_t period,
                  std::uint32_t tick, PoseState& pose) {
  const std::size_t words = 6 + 6 * static_cast<std::size_t>(objects);
  const int recordBytes = static_cast<int>(words) * 2;
  const int length = track[0] | (track[1] << 8);
  // Index of the last keyframe: (240 - 24) / 24 = 9 for the built-in track.
  const Knots knot{(length - recordBytes) / recordBytes};
  const auto word = [&](int key, std::size_t w) {
    const std::size_t at = 2 + static_cast<std::size_t>(key) * words * 2 + w * 2;
    return static_cast<std::int16_t>(track[at] | (track[at + 1] << 8));
  };
  // What repeated subtraction leaves.
  const std::uint32_t t = tick % static_cast<std::uint32_t>(period);
  // Rounding down keeps u below the last knot, where every weight would be 0. With a period of
  // 1,000 the step is 262 and tick 999 gives 327,274, under 327,680.
  const std::int32_t step = (knot(knot.n + 1) - knot(kDegree)) * kOne / period;
  const std::int32_t u = step * static_cast<std::int32_t>(t) + knot(kDegree) * kOne;
  std::array<std::int32_t, kPoseWords> sum{};
  const int m = u >> 15;
  // Only keyframes m - 2 to m can have a nonzero weight here; the range covers them and stops at
  // keyframe n, inside the track.
  for (int i = knot(m - 1) - knot(kDegree); i <= knot(m); ++i) {
    const std::int32_t b = Basis(knot, i, kDegree, u);
    for (std::size_t w = 0; w < words; ++w) sum[w] += word(i, w) * b;
  }
  for (std::size_t w = 0; w < words; ++w) pose.words[w] = static_cast<std::int16_t>(sum[w] >> 15);
}

}  // namespace tidemark::scene3d
