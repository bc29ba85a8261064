#include "host/sdl/x_errors.h"

#include <X11/Xlib.h>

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

void TakeXErrors() {
  XSetErrorHandler(OnXError);
}

bool XWindowGone() {
  return g_window_gone.load(std::memory_order_relaxed);
}

}  // namespace tidemark::platform::host
