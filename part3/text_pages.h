// The text pages of part 3: PageText shown page by page, every character zooming in one
// step behind its predecessor, overshooting and settling at its resting size, staying for
// the page's PageTime, then swelling and vanishing one after another before the next page.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "part3/frame.h"
#include "part3/glyph_font.h"
#include "part3/pixel_kernels.h"

namespace tidemark::part3 {

// PageText's control bytes; bytes 32..122 are characters.
inline constexpr std::uint8_t kLineEnd = 0;
inline constexpr std::uint8_t kPageEnd = 1;  // also ends the page's last line
inline constexpr std::uint8_t kTextEnd = 2;

// Ticks a page appears before it starts vanishing: 64 per character of its first line,
// at least 200. `page` starts at the page's first byte.
std::int32_t PageTime(std::span<const std::uint8_t> text, std::size_t page);
// Ticks from the start of the page's vanishing phase to the first tick at which none of
// its characters is drawn any more.
std::int32_t VanishTicks(std::span<const std::uint8_t> text, std::size_t page);
// Where the page after the one at `page` starts: behind its end byte 1, or back at the
// start after the end byte 2.
std::size_t PageAfter(std::span<const std::uint8_t> text, std::size_t page);
// Drawn one frame a tick from tick 0 (as part 3 runs where no frame is missed): the tick
// at which the first page comes back, every page having been shown once, and the tick at
// which it has stood whole again for its PageTime and starts vanishing, which ends one
// pass of the text.
struct TextPass {
  std::uint32_t firstPageBack;
  std::uint32_t end;
};
TextPass FirstTextPass(std::span<const std::uint8_t> text);

class TextPages {
 public:
  // `text` is PageText and `font` GlyphFont; both are trusted embedded data.
  TextPages(std::span<const std::uint8_t> text, std::span<const std::uint8_t> font,
            const PixelKernels& kernels = ChosenKernels())
      : text_(text), font_(font), kernels_(&kernels) {}

  // One frame at TickCounter `tick`: draws the current page into `frame` and turns the
  // page once it has vanished. Whether it turned.
  bool DrawTextPage(std::uint32_t tick, Frame frame);
  void NextPage(std::uint32_t tick);
  // The character's glyph scaled to size + 2 by size pixels around (cx, cy), for sizes
  // 1 to 35; size 16 is the glyph as it stands. Pixels off the 320 x 200 frame are left
  // out.
  void DrawGlyph(Frame frame, std::uint8_t character, int cx, int cy, int size) const;

  std::size_t PageCursor = 0;   // first byte of the current page
  std::uint32_t PageStart = 0;  // TickCounter at the start of the phase; 0 not yet set
  std::uint8_t PagePhase = 0;   // 0 appearing, 1 vanishing

 private:
  static int Code(std::uint8_t character);
  const std::uint8_t* Glyph(int code) const;
  // The glyph of `code` scaled to size + 2 by size pixels, made on first use.
  const std::uint8_t* Scaled(int code, int size) const;

  std::span<const std::uint8_t> text_;
  std::span<const std::uint8_t> font_;
  const PixelKernels* kernels_;
  // Scaled glyphs by code and size; pure functions of the font, kept once made.
  mutable std::vector<std::vector<std::uint8_t>> scaled_;
};

}  // namespace tidemark::part3
