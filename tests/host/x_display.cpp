/*
 * Runs an Xvfb process for tests and copies its screen into RGB pixels. The caller's side picks
 * the display number: numbers that look taken are skipped, and a server is spawned on the next one
 * and polled until it accepts a connection or exits. The pid doubles as the running flag, with 0
 * meaning nothing to stop, so each path that reaps the child or fails to spawn it resets it.
 */
#include "tests/host/x_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

namespace tidemark::platform::host {
namespace {

// Moves the channel down to bit 0: pixel 0xFF8000 with mask 0xFF00 gives 0x80. The test for a zero
// mask ends the loop when there are no bits to find.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return static_cast<std::uint8_t>((pixel >> shift) & mask);
}

}  // namespace

std::string VirtualDisplay::FindServer() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const std::string path = std::string(dir) + "/Xvfb";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

bool VirtualDisplay::Start(const std::string& server) {
  for (int number = 91; number < 160; ++number) {
    const std::string digits = std::to_string(number);
    const std::filesystem::path lock = std::filesystem::path("/tmp") / (".X" + digits);
    const std::filesystem::path socket = std::filesystem::path("/tmp/.X11-unix") / ("X" + digits);
    // An X server leaves a lock file and a socket named after its number, for 91 /tmp/.X91-lock
    // and /tmp/.X11-unix/X91. Either one rules the number out.
    if (std::filesystem::exists(lock.string() + "-lock") || std::filesystem::exists(socket)) {
      continue;
    }
    name_ = std::string(":").append(digits);
    const char* argv[] = {server.c_str(), name_.c_str(), "-screen", "0",
                          "1024x768x24",  "-nolisten",   "tcp",     nullptr};
    // A spawn error ends the search, unlike a server that fails to come up, which moves on to the
    // next number.
    if (posix_spawn(&pid_, server.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) !=
        0) {
      pid_ = 0;
      return false;
    }
    if (WaitUntilUp()) return true;
    // Ends a server that ran but never answered; if it had already exited, the pid is 0 and this
    // does nothing.
    Stop();
  }
  return false;
}

void VirtualDisplay::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = 0;
}

bool VirtualDisplay::WaitUntilUp() {
  // 400 tries 25 ms apart, about 10 seconds for each display number.
  for (int attempt = 0; attempt < 400; ++attempt) {
    // Comes before the connect, because a different server holding the number would accept it as
    // well. This call has reaped the child, so the pid is cleared; the system may give it to
    // another process.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {  // lost the race for the number
      pid_ = 0;
      return false;
    }
    if (Display* d = XOpenDisplay(name_.c_str())) {
      XCloseDisplay(d);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

ScreenCapture::ScreenCapture(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  // Without a connection the pixel list stays empty, which is how a failed capture is told.
  if (!d) return;
  XWindowAttributes root;
  XGetWindowAttributes(d, DefaultRootWindow(d), &root);
  width_ = root.width;
  height_ = root.height;
  XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width_),
                            static_cast<unsigned>(height_), AllPlanes, ZPixmap);
  if (image) {
    pixels_.reserve(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        pixels_.push_back({Channel(p, image->red_mask), Channel(p, image->green_mask),
                           Channel(p, image->blue_mask)});
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(d);
}

Viewport ScreenCapture::Lit() const {
  // Starts with an empty, inverted box that each lit pixel widens. A single lit pixel at (5, 7)
  // gives {5, 7, 1, 1}, and a black screen leaves x1 at -1.
  int x0 = width_, y0 = height_, x1 = -1, y1 = -1;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (At(x, y) == Rgb{0, 0, 0}) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  return x1 < 0 ? Viewport{} : Viewport{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace tidemark::platform::host
