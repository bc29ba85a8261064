/*
 * Shows RGB pictures in a resizable SDL window, stretched to 4:3 with black bars around them. Show
 * uploads a picture into a texture that is kept between calls, and Redraw paints that texture, so
 * the window can be repainted without a new picture. The constructor either has both window and
 * renderer or throws.
 */
#include "host/sdl/sdl_display.h"

#include "host/sdl/sdl_library.h"

#include <string>

namespace tidemark::platform::host {
namespace {

[[noreturn]] void Unavailable(const std::string& what) {
  throw WindowUnavailable(what + ": " + Sdl().GetError() + "; use --headless to run without one");
}

}  // namespace

// Compares by cross-multiplying to avoid fractions. A 1920 x 1080 area is wider than 4:3, so it
// gives 1440 x 1080 at x = 240.
Viewport Fit4To3(int width, int height) {
  Viewport v;
  if (static_cast<long long>(width) * 3 >= static_cast<long long>(height) * 4) {
    v.height = height;
    v.width = height * 4 / 3;
  } else {
    v.width = width;
    v.height = width * 3 / 4;
  }
  v.x = (width - v.width) / 2;
  v.y = (height - v.height) / 2;
  return v;
}

SdlDisplay::SdlDisplay(const WindowOptions& options) {
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = Sdl().CreateWindow("tidemark", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kBaseWidth * options.scale, kBaseHeight * options.scale, flags);
  if (!window_) Unavailable("cannot open a window");
  renderer_ = Sdl().CreateRenderer(window_, -1, options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  if (!renderer_) {
    // Done here because the destructor does not run after a throwing constructor.
    Sdl().DestroyWindow(window_);
    Unavailable("cannot draw in the window");
  }
}

SdlDisplay::~SdlDisplay() {
  if (texture_) Sdl().DestroyTexture(texture_);
  Sdl().DestroyRenderer(renderer_);
  Sdl().DestroyWindow(window_);
}

// Text and graphics pictures differ in size, so a change of mode replaces the texture.
void SdlDisplay::EnsureTexture(int width, int height) {
  if (texture_ && texture_width_ == width && texture_height_ == height) return;
  if (texture_) Sdl().DestroyTexture(texture_);
  texture_ = Sdl().CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, width,
                               height);
  if (!texture_) throw std::runtime_error(std::string("window texture: ") + Sdl().GetError());
  Sdl().SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  texture_width_ = width;
  texture_height_ = height;
}

void SdlDisplay::Show(const RgbImage& image) {
  EnsureTexture(image.width, image.height);
  Sdl().UpdateTexture(texture_, nullptr, image.rgb.data(), image.width * 3);
  Redraw();
}

void SdlDisplay::Redraw() {
  int width = 0;
  int height = 0;
  // Asked in pixels on each redraw, as a high-DPI window can have more of them than its nominal
  // size.
  Sdl().GetRendererOutputSize(renderer_, &width, &height);
  Sdl().SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  Sdl().RenderClear(renderer_);
  if (texture_) {
    const Viewport v = Fit4To3(width, height);
    const SDL_Rect destination{v.x, v.y, v.width, v.height};
    Sdl().RenderCopy(renderer_, texture_, nullptr, &destination);
  }
  Sdl().RenderPresent(renderer_);
}

void SdlDisplay::ToggleFullscreen() {
  // SDL's desktop-fullscreen flag includes this bit, so the test covers both kinds.
  const bool full = Sdl().GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
  Sdl().SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace tidemark::platform::host
