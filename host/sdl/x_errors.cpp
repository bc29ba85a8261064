#include "host/sdl/x_errors.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>

namespace tidemark::platform::host {
namespace {

// Xlib's handler has no context argument: the one flag it sets is all it reaches.
std::atomic<bool> g_window_gone{false};

int OnXError(Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) g_window_gone = true;
  // Any other error is taken in too: nothing the host asks of X is worth ending the run for.
  return 0;
}

}  // namespace

// Xlib is SDL's (opened with it, see sdl_library.h): found in the process, not linked.
void TakeXErrors() {
  void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!xlib) return;  // SDL's X11 driver without Xlib loaded: nothing to take over
  using SetHandler = decltype(&::XSetErrorHandler);
  const auto set = reinterpret_cast<SetHandler>(::dlsym(xlib, "XSetErrorHandler"));
  if (set) set(OnXError);
  ::dlclose(xlib);  // only the reference taken here: SDL keeps Xlib loaded
}

bool XWindowGone() {
  return g_window_gone.load(std::memory_order_relaxed);
}

}  // namespace tidemark::platform::host
