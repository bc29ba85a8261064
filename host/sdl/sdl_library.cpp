#include "host/sdl/sdl_library.h"

#include <dlfcn.h>

#include <string>

namespace tidemark::platform::host {
namespace {

// The name of the library's current ABI, as its package installs it.
constexpr const char* kSdlName = "libSDL2-2.0.so.0";

struct Opened {
  SdlLibrary library;
  std::string problem;  // empty when opened
};

Opened Open() {
  Opened o;
  void* handle = ::dlopen(kSdlName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    o.problem = std::string("SDL2 cannot be loaded (") + ::dlerror() + ")";
    return o;
  }
  // Kept open for the process's life: SDL's threads and handlers outlive any one host.
#define TIDEMARK_SDL_LOOK_UP(name)                                                       \
  if (o.problem.empty()) {                                                               \
    o.library.name = reinterpret_cast<decltype(o.library.name)>(::dlsym(handle, "SDL_" #name)); \
    if (!o.library.name) o.problem = std::string(kSdlName) + " has no SDL_" #name;       \
  }
  TIDEMARK_SDL_FUNCTIONS(TIDEMARK_SDL_LOOK_UP)
#undef TIDEMARK_SDL_LOOK_UP
  return o;
}

}  // namespace

const SdlLibrary& Sdl() {
  static const Opened opened = Open();
  if (!opened.problem.empty()) throw SdlUnavailable(opened.problem);
  return opened.library;
}

}  // namespace tidemark::platform::host
