/*
 * Runs an Xvfb process for window tests and reads its screen back as RGB pixels. Starting goes in
 * steps: spawn the server, read its display number from a pipe, then connect until it answers; a
 * failure at a later step stops the process again. A capture opens its own connection, copies the
 * root window and closes it, so later searches for lit pixels need no server.
 */
#include "tests/host/window/x_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace tidemark::platform::host {
namespace {

constexpr int kStartTimeoutMs = 10'000;

// Shifts the mask down to bit 0 and the pixel by as much: with mask 0xFF00, pixel 0x12AA34 gives
// 0xAA. A zero mask gives 0 instead of looping forever.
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
  // The server picks a free display number itself and writes it to the pipe, so tests
  // started side by side never share one.
  int fds[2];
  if (pipe(fds) != 0) return false;
  const std::string fd = std::to_string(fds[1]);
  const char* argv[] = {server.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
                        "1024x768x24",  "-nolisten",  "tcp",      nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child needs only the write end, whose number it was given on its command line.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const bool spawned =
      posix_spawn(&pid_, server.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before reading; while it is open, a server that dies
  // causes no end of file and the read side would wait out its time limit.
  close(fds[1]);
  // After a failed spawn the pid is not meaningful, and Stop must not signal it.
  if (!spawned) pid_ = 0;
  const bool named = spawned && ReadDisplayNumber(fds[0]);
  close(fds[0]);
  const bool up = named && Accepts();
  if (!up) Stop();
  return up;
}

bool VirtualDisplay::Accepts() const {
  // 200 tries, 50 ms apart, make up the 10 seconds, not counting the time the connects take.
  for (int waited = 0; waited < kStartTimeoutMs; waited += 50) {
    if (Display* d = XOpenDisplay(name_.c_str())) {
      XCloseDisplay(d);
      return true;
    }
    usleep(50'000);
  }
  return false;
}

// Collects bytes up to the newline, so "91" becomes the display name ":91". End of file before the
// newline is a failure, even after some digits.
bool VirtualDisplay::ReadDisplayNumber(int fd) {
  std::string digits;
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, kStartTimeoutMs) > 0) {
    char c;
    if (read(fd, &c, 1) != 1) return false;  // the server exited
    if (c == '\n') break;
    digits.push_back(c);
  }
  if (digits.empty()) return false;
  name_ = std::string(":").append(digits);
  return true;
}

void VirtualDisplay::Stop() {
  // Makes a second call, such as the destructor's, harmless. Signalling pid 0 would reach the
  // test's whole process group.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Waits for the exit, so neither a running server nor a zombie remains.
  waitpid(pid_, nullptr, 0);
  pid_ = 0;
}

ScreenCapture::ScreenCapture(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return;
  XWindowAttributes root;
  XGetWindowAttributes(d, DefaultRootWindow(d), &root);
  width_ = root.width;
  height_ = root.height;
  XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width_),
                            static_cast<unsigned>(height_), AllPlanes, ZPixmap);
  if (image) {
    pixels_.reserve(static_cast<std::size_t>(width_) * height_);
    // Row by row, the order in which At computes its index.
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
  // The bounds start inverted, so the first lit pixel sets all four and an untouched x1 means a
  // black screen. Both ends are inclusive: columns 80 to 719 give a width of 640.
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
