// The choreography of part 3's shapes: four shapes, each a ring of copies turning about
// its centre while the centre travels its own path, mirrored in pairs, pulsing when the
// timeline's pulse rows set their pulseRate.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "part3/flat_shapes.h"

namespace tidemark::part3 {

inline constexpr std::size_t kMovingShapes = 5;  // shapes 0..4; 2 never moves
// pulseRate of shapes 0..4: the slots the timeline's pulse rows store into.
using PulseRateSlots = std::span<std::int16_t, kMovingShapes>;

// Load values of ShapeMotion, by shape number.
std::array<ShapeMotion, kMovingShapes> InitialMotion();

class ShapeChoreography {
 public:
  ShapeChoreography(FlatShapes& shapes, PulseRateSlots pulseRate)
      : shapes_(shapes), pulseRate_(pulseRate) {}

  // Draws shapes 0, 1, 3 and 4 as rings of copies, then moves every one by the ticks
  // since the last frame.
  void ShapeFrame(std::uint32_t tick, ShapeDrawer& drawer);

  std::array<ShapeMotion, kMovingShapes> motion = InitialMotion();
  std::uint32_t LastTick = 0;

 private:
  FlatShapes& shapes_;
  PulseRateSlots pulseRate_;
};

}  // namespace tidemark::part3
