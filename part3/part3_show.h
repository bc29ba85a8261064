// One frame of part 3 over the restored background window: the text page, then the
// shapes over it.
#pragma once

#include <cstdint>

#include "part3/flat_shapes.h"
#include "part3/shape_choreography.h"
#include "part3/text_pages.h"

namespace tidemark::part3 {

class Part3Show {
 public:
  // The text and font are the embedded PageText and GlyphFont.
  Part3Show(const ShapeCanvas& canvas, FlatShapes& shapes, PulseRateSlots pulseRate);

  // DrawTextPage, then ShapeFrame, at TickCounter `tick`; whether the page turned.
  bool DrawFrame(std::uint32_t tick);

  TextPages text;
  ShapeDrawer drawer;
  ShapeChoreography choreography;

 private:
  Frame frame_;
};

}  // namespace tidemark::part3
