// The VGA's text mode 3 drawn as a picture: 80x25 cells of 9x16 pixels, each a code page
// 437 character of the console font in one of the 16 text colours on another, with the
// blinking attribute and the cursor. The VGA (vga.h) holds the registers and the memory and
// hands the renderer a TextScreen, the state a text picture depends on.
//
// The cursor shows for 16 frames and hides for 16, blinking characters for 32 and 32.
// With blinking on, attribute bit 7 blinks the character and the background takes bits
// 4-6; with it off, bits 4-7 are the background. Line-drawing characters (0xC0-0xDF)
// continue into the ninth column; the others leave it in the background.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/devices/psf_font.h"
#include "platform/devices/rgb_image.h"

namespace tidemark::platform {

// What a text picture depends on.
struct TextScreen {
  std::span<const std::uint8_t> cells;  // kColumns x kRows pairs of code and attribute
  std::array<Rgb, 16> colours;          // the 6-bit DAC entries the 16 text colours pick
  std::uint8_t cursorStart = 0;         // bit 5 hides the cursor; lines in bits 0-4
  std::uint8_t cursorEnd = 0;
  std::uint8_t cursorRow = 0;
  std::uint8_t cursorColumn = 0;
  bool blinkEnabled = true;
};

class TextRenderer {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kCellWidth = 9;
  static constexpr int kCellHeight = 16;

  // Throws std::runtime_error when the font's glyphs do not fit a 9x16 cell (wider than
  // 8 or taller than 16 pixels).
  explicit TextRenderer(PsfFont font);

  // The picture of `screen` in display frame `frame` (its blink and cursor phases).
  void Render(const TextScreen& screen, std::int64_t frame, RgbImage& out) const;
  // Everything that picture depends on, as bytes, with the mode byte `mode`: the cells,
  // the text colours, the cursor and the blink and cursor phases where something blinks.
  // Equal states show equal pictures.
  static void State(const TextScreen& screen, std::uint8_t mode, std::int64_t frame,
                    std::vector<std::uint8_t>& out);
  // The first frame after `frame` at which a blink or cursor phase turns.
  static std::int64_t NextPhaseFrame(std::int64_t frame);

 private:
  struct Phases {
    bool blinkShown;   // characters with attribute bit 7 are drawn
    bool cursorShown;  // the cursor is drawn
  };
  static Phases PhasesAt(const TextScreen& screen, std::int64_t frame);

  PsfFont font_;
};

}  // namespace tidemark::platform
