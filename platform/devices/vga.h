// The VGA as the program sees it: the colour table (DAC) at ports 0x3C7-0x3C9, the input
// status register at 0x3DA with the vertical retrace bit, text mode 3 (80x25 cells at
// B800:0000) and mode 13h (320x200 bytes at A000:0000), rendered to RGB for the host; the
// text mode through its own renderer (vga_text.h).
//
// The display refreshes at 70.086 Hz (25.175 MHz dot clock, 800 dots by 449 lines), in
// input clocks of the interval timer exactly 2,142,954,872 / 125,875 per frame; frame f
// starts at FrameStart(f) and its last kRetraceClocks (the two lines of vertical sync)
// are the retrace (status bits 3 and 0).
//
// Rendering scales the DAC's 6-bit channels to 8 bits as (v << 2) | (v >> 4), so 63 gives
// 255. A mode set loads the default colours: mode 3 the 64-entry EGA-compatible layout
// (entries 64-255 black), mode 13h the 16 text colours, a 16-step grey ramp and 216 colours
// of 24 hues at three saturations and three intensities (the last 8 black).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/devices/psf_font.h"
#include "platform/devices/rgb_image.h"
#include "platform/devices/vga_text.h"
#include "platform/machine/port_bus.h"
#include "platform/machine/types.h"

namespace tidemark::platform {

class Machine;

class Vga {
 public:
  static constexpr std::int64_t kFrameNumerator = 2'142'954'872;  // clocks per frame, times
  static constexpr std::int64_t kFrameDenominator = 125'875;      // this denominator
  static constexpr Clocks kRetraceClocks = 76;
  static constexpr std::uint32_t kTextBase = 0xB8000;
  static constexpr std::uint32_t kGraphicsBase = 0xA0000;
  static constexpr int kColumns = TextRenderer::kColumns;
  static constexpr int kRows = TextRenderer::kRows;

  // Throws std::runtime_error when the font's glyphs do not fit a 9x16 cell (wider than
  // 8 or taller than 16 pixels).
  Vga(Machine& machine, PsfFont font);
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  std::uint8_t mode() const { return mode_; }
  // Used by the video BIOS: switches to mode 3 or 13h, clears that mode's memory (text:
  // spaces in attribute 0x07) unless `clear` is false, and loads the mode's default DAC.
  void SetMode(std::uint8_t mode, bool clear = true);

  // The picture at machine time `now` (blink and cursor phases follow its frame).
  void Render(RgbImage& out, Clocks now) const;
  // In text mode, everything the picture at `now` depends on, as bytes: text memory, the
  // text colours, the cursor and the blink and cursor phases where something blinks. Equal
  // states show equal pictures, so a host renders only when the state changes.
  void TextState(std::vector<std::uint8_t>& out, Clocks now) const;
  // The start of the next frame after `now` at which a blink or cursor phase turns.
  static Clocks NextTextPhaseChange(Clocks now);

  static Clocks FrameStart(std::int64_t frame);
  // The frame that time `t` (>= 0) falls in.
  static std::int64_t FrameAt(Clocks t);
  bool InRetrace(Clocks t) const;

  // Text cursor and blink state, set by the video BIOS.
  void SetCursorShape(std::uint8_t start, std::uint8_t end) {
    cursor_start_ = start;
    cursor_end_ = end;
  }
  void SetCursorPosition(std::uint8_t row, std::uint8_t column) {
    cursor_row_ = row;
    cursor_column_ = column;
  }
  std::uint8_t cursor_start() const { return cursor_start_; }
  std::uint8_t cursor_end() const { return cursor_end_; }
  std::uint8_t cursor_row() const { return cursor_row_; }
  std::uint8_t cursor_column() const { return cursor_column_; }
  // On: attribute bit 7 blinks the character; off: it brightens the background.
  void SetBlinkEnabled(bool on) { blink_enabled_ = on; }
  bool blink_enabled() const { return blink_enabled_; }

  // DAC entry `index` as 6-bit red, green, blue.
  std::array<std::uint8_t, 3> DacEntry(std::uint8_t index) const { return dac_[index]; }

 private:
  std::uint8_t ReadPort(std::uint16_t port);
  void WritePort(std::uint16_t port, std::uint8_t value);
  void LoadDefaultDac();
  TextScreen Screen() const;
  void RenderGraphics(RgbImage& out) const;

  Machine& machine_;
  TextRenderer text_;
  std::uint8_t mode_ = 0x03;
  std::array<std::array<std::uint8_t, 3>, 256> dac_{};
  std::uint8_t write_index_ = 0;
  std::uint8_t read_index_ = 0;
  int write_component_ = 0;
  int read_component_ = 0;
  bool dac_reading_ = false;  // what port 0x3C7 reports
  std::uint8_t cursor_start_ = 13;
  std::uint8_t cursor_end_ = 14;
  std::uint8_t cursor_row_ = 0;
  std::uint8_t cursor_column_ = 0;
  bool blink_enabled_ = true;
  PortClaim ports_;  // last: released before the state its handlers use
};

}  // namespace tidemark::platform
