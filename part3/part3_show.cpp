/*
 * Draws the text page before the shapes, because their fill blends with the pixels already in the
 * frame and so tints the letters beneath.
 */
#include "part3/part3_show.h"

#include "data/assets.h"

namespace tidemark::part3 {

Part3Show::Part3Show(const ShapeCanvas& canvas, FlatShapes& shapes, PulseRateSlots pulseRate)
    : text(data::kPageText, data::kGlyphFont, *canvas.kernels),
      drawer(canvas),
      choreography(shapes, pulseRate),
      frame_(canvas.frame) {}

bool Part3Show::DrawFrame(std::uint32_t tick) {
  const bool turned = text.DrawTextPage(tick, frame_);
  choreography.ShapeFrame(tick, drawer);
  return turned;
}

}  // namespace tidemark::part3
