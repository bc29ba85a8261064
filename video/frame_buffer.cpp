/*
 * Switches the display through the video BIOS, copies images between machine memory, the frame and
 * the screen, and writes palettes to the VGA ports. PlaceFrameBuffer has to come before drawing or
 * Present, since the frame span starts out null. Present goes through Show, which ends in
 * Presented, so both ways of showing an image notify the observer and the machine.
 */
#include "video/frame_buffer.h"

#include <cstring>

namespace tidemark::video {
namespace {

// Video BIOS 0Fh: the current mode.
std::uint8_t GetVideoMode(platform::MachineInterface& m) {
  platform::Regs r;
  r.set_ah(0x0F);
  m.Int(0x10, r);
  return r.al();
}

// Video BIOS 00h: set a mode (clears the screen, loads the default colour table).
void SetVideoMode(platform::MachineInterface& m, std::uint8_t mode) {
  platform::Regs r;
  r.set_ah(0x00);
  r.set_al(mode);
  m.Int(0x10, r);
}

}  // namespace

void VideoOutput::PlaceFrameBuffer(std::uint16_t segment) {
  frameSegment_ = segment;
  // A paragraph is 16 bytes, so segment 0x2000 starts at linear 0x20000.
  frame_ = std::span<std::uint8_t, 65'536>(m_.memory().Pointer(segment * 16u, 65'536), 65'536);
}

void VideoOutput::EnterGraphics() {
  SetVideoMode(m_, 0x13);
}

bool VideoOutput::LeaveGraphics() {
  if (GetVideoMode(m_) != 0x13) return false;
  SetVideoMode(m_, 0x03);
  return true;
}

void VideoOutput::CopyBackground() {
  std::memcpy(frame_.data(), m_.memory().Pointer(BackgroundImage, kScreenBytes), kScreenBytes);
}

void VideoOutput::CopyBackgroundWindow() {
  const std::uint8_t* background = m_.memory().Pointer(BackgroundImage, kScreenBytes);
  // Nothing is clamped here: the window must lie within the screen with xMin no greater than xMax,
  // or the unsigned width becomes huge.
  const auto width = static_cast<std::size_t>(window.xMax - window.xMin);
  for (std::int32_t y = window.yMin; y < window.yMax; ++y) {
    const std::size_t offset = static_cast<std::size_t>(y) * kScreenWidth + window.xMin;
    std::memcpy(frame_.data() + offset, background + offset, width);
  }
}

void VideoOutput::Present() {
  Show(frame_.data());
}

void VideoOutput::Show(const std::uint8_t* image) {
  std::memcpy(m_.memory().Pointer(kScreenMemory, kScreenBytes), image, kScreenBytes);
  Presented();
}

void VideoOutput::Presented() {
  if (onPresent_) onPresent_();
  m_.FramePresented();
}

void VideoOutput::UploadPalette(const std::uint8_t* palette) {
  // The index is written once; the VGA moves on by itself after every three data bytes, so 768
  // writes fill 256 colours.
  m_.Out(0x3C8, 0);
  for (int i = 0; i < 768; ++i) m_.Out(0x3C9, palette[i]);
}

void VideoOutput::UploadFadePalette(std::uint16_t level) {
  // Eight neighbouring levels share a palette: 96 to 103 all give 12, and 256 wraps to 0.
  const auto index = static_cast<std::uint16_t>((level >> 3) & 31);
  // The initial 0xFFFF matches no index from 0 to 31, so the first call uploads.
  if (index == lastFade_) return;
  lastFade_ = index;
  if (onFade_) onFade_(index);
  UploadPalette(m_.memory().Pointer(fadePalettes_ + index * 768u, 768));
}

}  // namespace tidemark::video
