// The off-screen FrameBuffer every visual part draws into, the ScreenWindow (raster/) that
// bounds its drawing, the current BackgroundImage, the switches between
// text mode 3 and mode 13h, and palette uploads to the VGA colour table.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/machine/machine_interface.h"
#include "raster/screen_window.h"

namespace tidemark::video {

inline constexpr std::uint32_t kScreenWidth = 320;
inline constexpr std::uint32_t kScreenHeight = 200;
inline constexpr std::uint32_t kScreenBytes = kScreenWidth * kScreenHeight;
inline constexpr std::uint32_t kScreenMemory = 0xA0000;  // mode 13h frame at A000:0000
inline constexpr std::uint16_t kNoFadePalette = 0xFFFF;

class VideoOutput {
 public:
  explicit VideoOutput(platform::MachineInterface& machine) : m_(machine) {}

  // FrameBuffer lives in the program's own conventional memory, at offset 0 of the
  // paragraph `segment`, so DOS can read cache files straight into it.
  void PlaceFrameBuffer(std::uint16_t segment);
  platform::FarPtr frameBufferAddress() const { return {0, frameSegment_}; }
  // 65,536 bytes; the first 64,000 are the visible 320x200 frame, the rest scratch.
  std::span<std::uint8_t, 65'536> FrameBuffer() const { return frame_; }
  raster::ScreenWindow window;
  // Linear address of StreakImage or BorderImage.
  std::uint32_t BackgroundImage = 0;

  void EnterGraphics();
  // Back to text mode 3, only if the display is in mode 13h; whether it switched.
  bool LeaveGraphics();
  void SelectBackground(std::uint32_t image) { BackgroundImage = image; }
  void CopyBackground();
  void CopyBackgroundWindow();
  // FrameBuffer's visible bytes to screen memory, no retrace wait.
  void Present();
  // Any 64,000-byte image to screen memory (part 2 shows work images directly).
  void Show(const std::uint8_t* image);
  // 768 bytes at 0x3C8/0x3C9 from index 0.
  void UploadPalette(const std::uint8_t* palette);
  // Fade palette (level >> 3) & 31 from the FadePalettes block, unless it is already up.
  void UploadFadePalette(std::uint16_t level);

  // Where FadePalettes lives (32 x 768 bytes), once built.
  void SetFadePalettes(std::uint32_t address) { fadePalettes_ = address; }
  // Called after each frame reaches screen memory (the runner's shots and --until).
  void SetPresentObserver(std::function<void()> observer) { onPresent_ = std::move(observer); }
  // Called with each fade palette index actually sent.
  void SetFadeObserver(std::function<void(int)> observer) { onFade_ = std::move(observer); }

 private:
  void Presented();

  platform::MachineInterface& m_;
  std::uint16_t frameSegment_ = 0;
  std::span<std::uint8_t, 65'536> frame_{static_cast<std::uint8_t*>(nullptr), 65'536};
  std::uint32_t fadePalettes_ = 0;
  std::uint16_t lastFade_ = kNoFadePalette;
  std::function<void()> onPresent_;
  std::function<void(int)> onFade_;
};

}  // namespace tidemark::video
