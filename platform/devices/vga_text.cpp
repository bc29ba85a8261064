/*
 * Draws a text screen into an RGB image and reduces the same inputs to a byte string that a caller
 * can compare to skip redrawing. Both paths take their blink and cursor phases from PhasesAt,
 * which depends only on the screen and frame number, so they agree for a given frame. Anything new
 * that affects the drawing must also go into State, or changes to it would go unnoticed.
 */
#include "platform/devices/vga_text.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace tidemark::platform {
namespace {

constexpr std::int64_t kCursorFrames = 16;
constexpr std::int64_t kBlinkFrames = 32;

}  // namespace

TextRenderer::TextRenderer(PsfFont font) : font_(std::move(font)) {
  // The limit is 8 although cells are wider, because Render derives the ninth column itself.
  if (font_.width() > 8 || font_.height() > kCellHeight) {
    throw std::runtime_error("font glyphs are " + std::to_string(font_.width()) + "x" +
                             std::to_string(font_.height()) +
                             " pixels; text mode needs at most 8x16");
  }
}

TextRenderer::Phases TextRenderer::PhasesAt(const TextScreen& screen, std::int64_t frame) {
  // Frame 40 falls in the hidden half of the blink (40 / 32 = 1) but in a shown cursor phase (40 /
  // 16 = 2). Bit 5 of the start line, or a start below the end line, turns the cursor off.
  return {(frame / kBlinkFrames) % 2 == 0,
          (frame / kCursorFrames) % 2 == 0 && !(screen.cursorStart & 0x20) &&
              (screen.cursorStart & 0x1F) <= (screen.cursorEnd & 0x1F)};
}

std::int64_t TextRenderer::NextPhaseFrame(std::int64_t frame) {
  // Only cursor boundaries are computed below, so each blink turn must fall on one. The result is
  // strictly later: frame 16 gives 32.
  static_assert(kBlinkFrames % kCursorFrames == 0);
  return (frame / kCursorFrames + 1) * kCursorFrames;
}

void TextRenderer::State(const TextScreen& screen, std::uint8_t mode, std::int64_t frame,
                         std::vector<std::uint8_t>& out) {
  const auto text = screen.cells;
  out.assign(text.begin(), text.end());
  for (const Rgb& e : screen.colours) out.insert(out.end(), e.begin(), e.end());
  bool blinking = false;
  // Attributes sit at the odd offsets. Without a blinking cell the phase byte stays 0, so the
  // state does not change for a turn nobody sees.
  for (std::size_t i = 1; i < text.size(); i += 2) blinking |= (text[i] & 0x80) != 0;
  const Phases phases = PhasesAt(screen, frame);
  out.insert(out.end(),
             {mode, screen.cursorStart, screen.cursorEnd, screen.cursorRow, screen.cursorColumn,
              static_cast<std::uint8_t>(screen.blinkEnabled),
              static_cast<std::uint8_t>(screen.blinkEnabled && blinking && phases.blinkShown),
              static_cast<std::uint8_t>(phases.cursorShown)});
}

void TextRenderer::Render(const TextScreen& screen, std::int64_t frame, RgbImage& out) const {
  out.width = kColumns * kCellWidth;
  out.height = kRows * kCellHeight;
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  std::array<Rgb, 16> colour;
  for (int i = 0; i < 16; ++i) colour[i] = Scale6To8(screen.colours[i]);
  const auto [blink_shown, cursor_shown] = PhasesAt(screen, frame);
  const auto text = screen.cells;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const std::uint8_t code = text[(row * kColumns + column) * 2];
      const std::uint8_t attribute = text[(row * kColumns + column) * 2 + 1];
      // With blinking on, bit 7 is not part of the colour: attribute 0x9F has background 1, and 9
      // with blinking off.
      const int background = screen.blinkEnabled ? (attribute >> 4) & 7 : attribute >> 4;
      const int foreground = attribute & 0x0F;
      const bool hidden = screen.blinkEnabled && (attribute & 0x80) && !blink_shown;
      const auto glyph = font_.GlyphForCp437(code);
      // Line-drawing characters continue into the ninth column.
      const bool ninth = code >= 0xC0 && code <= 0xDF;
      const bool cursor_here =
          cursor_shown && row == screen.cursorRow && column == screen.cursorColumn;
      for (int y = 0; y < kCellHeight; ++y) {
        const bool cursor_line =
            cursor_here && y >= (screen.cursorStart & 0x1F) && y <= (screen.cursorEnd & 0x1F);
        // Index in pixels, not bytes: row 1, column 2, y = 3 gives 19 * 720 + 18 = 13,698.
        const std::size_t line = static_cast<std::size_t>(row * kCellHeight + y) * out.width +
                                 static_cast<std::size_t>(column) * kCellWidth;
        for (int x = 0; x < kCellWidth; ++x) {
          bool on = false;
          // Column 8 repeats column 7 for line-drawing codes, so horizontal lines join between
          // cells; other codes get background there.
          if (glyph && !hidden) on = font_.Pixel(*glyph, x < 8 ? x : 7, y) && (x < 8 || ninth);
          // The cursor fills the cell's whole width in the foreground colour, even while the
          // character is blinked out.
          PutPixel(out, line + x, colour[on || cursor_line ? foreground : background]);
        }
      }
    }
  }
}

}  // namespace tidemark::platform
