// SDL2, opened when a window or an audio device is first asked for. A run that never opens
// one (headless, a module rendered to a file, --help) never maps SDL2 and the fifty
// libraries it brings with it, which took 4 ms of every start. The calls go through this
// table of SDL's own functions, typed by SDL's header.
#pragma once

#include <SDL.h>

#include <stdexcept>

namespace tidemark::platform::host {

#define TIDEMARK_SDL_FUNCTIONS(X)                                                      \
  X(CloseAudioDevice) X(CreateRenderer) X(CreateTexture) X(CreateWindow)             \
  X(DestroyRenderer) X(DestroyTexture) X(DestroyWindow) X(GetCurrentVideoDriver)     \
  X(GetError) X(GetRendererOutputSize) X(GetWindowFlags) X(Init) X(InitSubSystem)    \
  X(OpenAudioDevice) X(PauseAudioDevice) X(PollEvent) X(PushEvent) X(Quit)           \
  X(QuitSubSystem) X(RenderClear) X(RenderCopy) X(RenderPresent) X(SetHint)          \
  X(SetRenderDrawColor) X(SetTextureScaleMode) X(SetWindowFullscreen) X(UpdateTexture) \
  X(WaitEvent) X(WaitEventTimeout) X(WasInit) X(getenv)

struct SdlLibrary {
#define TIDEMARK_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
  TIDEMARK_SDL_FUNCTIONS(TIDEMARK_SDL_POINTER)
#undef TIDEMARK_SDL_POINTER
};

// SDL2 could not be opened (not installed, or too old for a function used here).
class SdlUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The library, opened on the first call (from any thread); throws SdlUnavailable naming
// the library and the loader's reason, on this and every later call.
const SdlLibrary& Sdl();

}  // namespace tidemark::platform::host
