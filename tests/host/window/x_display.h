// A private X server for window tests, and a photograph of its screen taken through X.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/sdl/sdl_display.h"

namespace tidemark::platform::host {

// Xvfb on a display number of its own choosing; stopped with the object.
class VirtualDisplay {
 public:
  // Where the Xvfb binary is, or empty when it is not installed.
  static std::string FindServer();
  // Starts the server; false when none came up.
  bool Start(const std::string& server);
  void Stop();
  ~VirtualDisplay() { Stop(); }
  const std::string& name() const { return name_; }

 private:
  bool ReadDisplayNumber(int fd);
  // Whether a client can connect to the server now (waiting up to the start time-out).
  bool Accepts() const;

  pid_t pid_ = 0;
  std::string name_;
};

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The X server's whole screen.
class ScreenCapture {
 public:
  explicit ScreenCapture(const std::string& display);
  bool ok() const { return !pixels_.empty(); }
  Rgb At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  // The smallest rectangle holding every pixel that is not black.
  Viewport Lit() const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgb> pixels_;
};

}  // namespace tidemark::platform::host
