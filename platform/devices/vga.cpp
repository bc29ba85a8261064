/*
 * Keeps the display's mode, colour table and cursor state, and turns machine memory into an RGB
 * picture when asked. The port handlers and SetMode change that state, while rendering only reads
 * it, together with display memory as it stands at the call. No frame counter is stored:
 * FrameStart and FrameAt convert between clocks and frame numbers, and the retrace bits and blink
 * phases follow from the time given. DAC entries stay in 6 bits until a picture is drawn.
 */
#include "platform/devices/vga.h"

#include <algorithm>
#include <utility>

#include "platform/machine/machine.h"

namespace tidemark::platform {
namespace {

constexpr std::uint16_t kDacReadIndex = 0x3C7;
constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;
constexpr std::uint16_t kInputStatus = 0x3DA;
constexpr std::uint8_t kStatusRetrace = 0x08;
constexpr std::uint8_t kStatusDisplayOff = 0x01;

constexpr std::uint32_t kTextWindow = 0x8000;
// A mode set clears all 64 KiB, though the picture shows just the first 64,000 bytes.
constexpr std::uint32_t kGraphicsWindow = 0x10000;
constexpr int kGraphicsWidth = 320;
constexpr int kGraphicsHeight = 200;

// The attribute controller's palette registers as the BIOS sets them for text mode: the 16
// text colours pick these DAC entries (brown is entry 0x14, the bright colours 0x38-0x3F).
constexpr std::array<std::uint8_t, 16> kTextColourEntry = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// Rounds toward minus infinity, where C++ division truncates toward zero: FloorDiv(-1, 5) is -1,
// not 0.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// rgbRGB entry of the EGA-compatible layout: primaries weigh 2/3 of 63, secondaries 1/3.
std::array<std::uint8_t, 3> EgaColour(int i) {
  // Both bits together give the full 63. Entry 0x14 has bits 4 and 2 set: red 42, green 21, blue
  // 0, which is brown.
  const auto channel = [i](int primary, int secondary) {
    return static_cast<std::uint8_t>(42 * ((i >> primary) & 1) + 21 * ((i >> secondary) & 1));
  };
  return {channel(2, 5), channel(1, 4), channel(0, 3)};
}

// Mode 13h colours from 32 on: 24 hues round the wheel from blue, at three saturations and
// three intensities (216 entries); the last 8 stay black.
std::array<std::uint8_t, 3> WheelColour(int k) {
  constexpr int kIntensity[3] = {63, 28, 16};
  constexpr int kFloorTwentieths[3] = {0, 9, 14};
  // k must stay within 0..215, or this index runs past its table. For k = 30: hi 63, lo 63 * 9 /
  // 20 = 28, sector 1, step 2 and down 63 - 35 * 2 / 4 = 46, giving {63, 28, 46}.
  const int hi = kIntensity[k / 72];
  const int lo = hi * kFloorTwentieths[(k / 24) % 3] / 20;
  const int sector = (k % 24) / 4;
  const int step = k % 4;
  const int up = lo + (hi - lo) * step / 4;
  const int down = hi - (hi - lo) * step / 4;
  // In each sector one channel holds hi, one holds lo and the third moves a quarter of the way per
  // step, so the next sector starts where this one was heading.
  const int rgb[6][3] = {{up, lo, hi},   {hi, lo, down}, {hi, up, lo},
                         {down, hi, lo}, {lo, hi, up},   {lo, down, hi}};
  return {static_cast<std::uint8_t>(rgb[sector][0]), static_cast<std::uint8_t>(rgb[sector][1]),
          static_cast<std::uint8_t>(rgb[sector][2])};
}

}  // namespace

Vga::Vga(Machine& machine, PsfFont font)
    : machine_(machine), text_(std::move(font)), ports_(machine.ports()) {
  // The palette and the status reach only the card (a status poll moves the host's
  // clock on, which the machine reads afresh).
  ports_.Add(
      kDacReadIndex, kDacData, [this](std::uint16_t p) { return ReadPort(p); },
      [this](std::uint16_t p, std::uint8_t v) { WritePort(p, v); }, PortReach::kDevice);
  // No write handler is given: WritePort would treat a value for this port as DAC data.
  ports_.Add(kInputStatus, kInputStatus, [this](std::uint16_t p) { return ReadPort(p); }, {},
             PortReach::kDevice);
  // This writes to text memory, so the machine's memory must be usable before the card is built.
  SetMode(0x03);
}

Clocks Vga::FrameStart(std::int64_t frame) {
  return FloorDiv(frame * kFrameNumerator, kFrameDenominator);
}

std::int64_t Vga::FrameAt(Clocks t) {
  // Finds the largest f whose rounded-down start is not after t. Frame 1 starts at clock 17,024,
  // so t = 17,023 gives 0 and t = 17,024 gives 1; a plain t * denominator / numerator would still
  // give 0 there.
  return FloorDiv((t + 1) * kFrameDenominator - 1, kFrameNumerator);
}

bool Vga::InRetrace(Clocks t) const {
  // In frame 0 this is true for clocks 16,948 to 17,023.
  return t >= FrameStart(FrameAt(t) + 1) - kRetraceClocks;
}

std::uint8_t Vga::ReadPort(std::uint16_t port) {
  switch (port) {
    case kInputStatus: {
      // Must come before Now(), because the poll can move the clock and the bits must show the
      // time after it.
      machine_.host().OnStatusPoll();
      return InRetrace(machine_.Now()) ? kStatusRetrace | kStatusDisplayOff : 0x00;
    }
    case kDacReadIndex:
      return dac_reading_ ? 0x03 : 0x00;
    case kDacWriteIndex:
      return write_index_;
    default: {  // kDacData
      // Reads advance their own index and component, so they leave a half-written entry's position
      // alone.
      const std::uint8_t v = dac_[read_index_][read_component_];
      if (++read_component_ == 3) {
        read_component_ = 0;
        ++read_index_;  // wraps at 256
      }
      return v;
    }
  }
}

void Vga::WritePort(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case kDacReadIndex:
      read_index_ = value;
      read_component_ = 0;
      dac_reading_ = true;
      break;
    case kDacWriteIndex:
      write_index_ = value;
      write_component_ = 0;
      dac_reading_ = false;
      break;
    default:  // kDacData
      // Each channel takes effect at once, without waiting for the full triple; the mask keeps it
      // in the 6-bit range that scaling expects.
      dac_[write_index_][write_component_] = value & 0x3F;
      if (++write_component_ == 3) {
        write_component_ = 0;
        ++write_index_;  // wraps at 256
      }
      break;
  }
}

void Vga::SetMode(std::uint8_t mode, bool clear) {
  if (mode != 0x03 && mode != 0x13) return;  // no other mode is wired
  mode_ = mode;
  if (clear && mode == 0x03) {
    const auto text = machine_.memory().Bytes(kTextBase, kTextWindow);
    for (std::size_t i = 0; i < text.size(); i += 2) {
      text[i] = ' ';
      text[i + 1] = 0x07;
    }
  } else if (clear) {
    const auto pixels = machine_.memory().Bytes(kGraphicsBase, kGraphicsWindow);
    std::fill(pixels.begin(), pixels.end(), std::uint8_t{0});
  }
  // Needs mode_ already set, as that selects the table. It runs even when memory is kept.
  LoadDefaultDac();
  write_index_ = read_index_ = 0;
  write_component_ = read_component_ = 0;
  cursor_start_ = 13;
  cursor_end_ = 14;
  cursor_row_ = cursor_column_ = 0;
  blink_enabled_ = true;
}

void Vga::LoadDefaultDac() {
  dac_ = {};
  if (mode_ == 0x03) {
    for (int i = 0; i < 64; ++i) dac_[i] = EgaColour(i);
    return;
  }
  for (int i = 0; i < 16; ++i) dac_[i] = EgaColour(kTextColourEntry[i]);
  for (int i = 0; i < 16; ++i) {
    // Adding 7 rounds to the nearest level: i = 8 gives 511 / 15 = 34, and i = 15 gives exactly
    // 63.
    const auto grey = static_cast<std::uint8_t>((i * 63 + 7) / 15);
    dac_[16 + i] = {grey, grey, grey};
  }
  for (int k = 0; k < 216; ++k) dac_[32 + k] = WheelColour(k);
}

void Vga::Render(RgbImage& out, Clocks now) const {
  if (mode_ == 0x03) {
    text_.Render(Screen(), FrameAt(now), out);
  } else {
    RenderGraphics(out);
  }
}

TextScreen Vga::Screen() const {
  TextScreen screen;
  screen.cells = machine_.memory().Bytes(kTextBase, kColumns * kRows * 2);
  // Looked up afresh on each call, so DAC writes show in the next picture.
  for (int i = 0; i < 16; ++i) screen.colours[i] = dac_[kTextColourEntry[i]];
  screen.cursorStart = cursor_start_;
  screen.cursorEnd = cursor_end_;
  screen.cursorRow = cursor_row_;
  screen.cursorColumn = cursor_column_;
  screen.blinkEnabled = blink_enabled_;
  return screen;
}

Clocks Vga::NextTextPhaseChange(Clocks now) {
  return FrameStart(TextRenderer::NextPhaseFrame(FrameAt(now)));
}

void Vga::TextState(std::vector<std::uint8_t>& out, Clocks now) const {
  TextRenderer::State(Screen(), mode_, FrameAt(now), out);
}

void Vga::RenderGraphics(RgbImage& out) const {
  out.width = kGraphicsWidth;
  out.height = kGraphicsHeight;
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  std::array<Rgb, 256> colour;
  // Scaling the 256 entries once saves doing it for each of the 64,000 pixels.
  for (int i = 0; i < 256; ++i) colour[i] = Scale6To8(dac_[i]);
  const auto pixels = machine_.memory().Bytes(kGraphicsBase, kGraphicsWidth * kGraphicsHeight);
  for (std::size_t i = 0; i < pixels.size(); ++i) PutPixel(out, i, colour[pixels[i]]);
}

}  // namespace tidemark::platform
