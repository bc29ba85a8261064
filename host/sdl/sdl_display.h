// The window: the VGA picture scaled with nearest-neighbour to the largest 4:3 rectangle
// that fits, black bars around it. Text (720x400) and graphics (320x200) both fill 4:3,
// as a monitor stretched them.
#pragma once

#include <stdexcept>

#include "platform/devices/vga.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace tidemark::platform::host {

// The window host cannot run here (no display, or SDL failed); the message says why and
// suggests --headless.
class WindowUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WindowOptions {
  bool fullscreen = false;
  int scale = 3;  // initial window size: scale times 320x240
  bool vsync = true;
};

struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

// The largest 4:3 rectangle centred in an output of `width` x `height` pixels.
Viewport Fit4To3(int width, int height);

class SdlDisplay {
 public:
  static constexpr int kBaseWidth = 320;
  static constexpr int kBaseHeight = 240;

  // Needs SDL's video subsystem started; throws WindowUnavailable.
  explicit SdlDisplay(const WindowOptions& options);
  ~SdlDisplay();
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  // Shows `image` (and keeps it for Redraw).
  void Show(const RgbImage& image);
  // Draws the last picture again, e.g. after the window changed size.
  void Redraw();
  void ToggleFullscreen();
  SDL_Window* window() const { return window_; }

 private:
  void EnsureTexture(int width, int height);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0;
  int texture_height_ = 0;
};

}  // namespace tidemark::platform::host
