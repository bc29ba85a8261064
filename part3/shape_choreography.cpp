/*
 * Draws four shapes as rings of rotated copies, then advances their spin, path angles and pulse
 * size by the ticks elapsed. The drawing uses the state left by the previous frame, so the speed
 * of motion does not depend on the frame rate. The pulse rates live in slots shared with the
 * timeline, which starts a pulse by storing a rate that is cleared here when the pulse ends.
 */
#include "part3/shape_choreography.h"

namespace tidemark::part3 {
namespace {

struct Figure {
  std::size_t shape;
  int copies;
  std::uint32_t copyAngle;  // a third or a fifth of a turn, rounded down
  std::uint32_t pathSpeedX, pathSpeedY;
};
// Three steps of 0xAAAAAA or five of 0x666666 make 0x1FFFFFE, two units short of the full turn
// 0x2000000.
constexpr Figure kFigures[] = {
    {0, 3, 0xAAAAAA, 0x10000, 0xD000},
    {1, 5, 0x666666, 0x10000, 0xD000},
    {3, 3, 0xAAAAAA, 0x14000, 0xF000},
    {4, 3, 0xAAAAAA, 0x14000, 0xF000},
};
constexpr std::uint32_t kSpinSpeed = 0x30000;  // once round in about 171 ticks
constexpr std::int16_t kNaturalSize = 16;
constexpr std::int16_t kLargestPulse = 32;  // a growing pulse snaps back here...
constexpr std::int16_t kSmallestPulse = 5;  // ...and a shrinking one here

}  // namespace

std::array<ShapeMotion, kMovingShapes> InitialMotion() {
  std::array<ShapeMotion, kMovingShapes> m{};
  const auto set = [&](std::size_t k, std::int16_t cx, std::int16_t cy, std::int16_t ax,
                       std::int16_t ay, std::int16_t orbit) {
    m[k].pathCentreX = cx;
    m[k].pathCentreY = cy;
    m[k].pathAmpX = ax;
    m[k].pathAmpY = ay;
    m[k].orbitX = m[k].orbitY = orbit;
  };
  set(0, 0, 0, 140, 60, 90);
  set(1, 0, 0, -140, -60, 90);
  set(3, 15, -10, 100, 80, 100);
  set(4, 15, -10, -100, -80, 100);
  return m;
}

void ShapeChoreography::ShapeFrame(std::uint32_t tick, ShapeDrawer& drawer) {
  // Unsigned, so the difference stays right when the tick counter wraps.
  const std::uint32_t delta = tick - LastTick;
  LastTick = tick;
  for (const Figure& f : kFigures) {
    ShapeMotion& m = motion[f.shape];
    FlatShape& shape = shapes_[f.shape];
    const ShapeCentre centre = drawer.PlaceShape(m);
    const std::uint32_t spin = m.spin;
    for (int copy = 0; copy < f.copies; ++copy) {
      drawer.PoseCopy(shape, m, centre);
      drawer.DrawShape(shape);
      m.spin += f.copyAngle;
    }
    // Starts from the saved spin: the value left by the loop is two units short of a turn, and
    // that loss would add up frame by frame.
    m.spin = spin + delta * kSpinSpeed;
    m.pathAngleX += delta * f.pathSpeedX;
    m.pathAngleY += delta * f.pathSpeedY;

    const std::int16_t rate = pulseRate_[f.shape];  // the timer may store it at any time
    // Computed unsigned so that a negative rate wraps to the right result. From size 16, rate 2
    // over 8 ticks reaches 32 and snaps back to 16; rate -1 over 11 ticks reaches 5 and does the
    // same.
    auto size = static_cast<std::int16_t>(static_cast<std::uint32_t>(m.pulseSize) +
                                          static_cast<std::uint32_t>(rate) * delta);
    if (size >= kLargestPulse) {
      size = kNaturalSize;
      pulseRate_[f.shape] = 0;
    }
    if (size <= kSmallestPulse) {
      size = kNaturalSize;
      pulseRate_[f.shape] = 0;
    }
    m.pulseSize = size;
  }
}

}  // namespace tidemark::part3
