#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/devices/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/services/bios_keyboard.h"
#include "tests/host/window/x_display.h"
#include "tests/support/bios_keyboard.h"

namespace tidemark::platform::host {
namespace {

struct FitCase {
  int width, height;
  Viewport expected;
};

class FitTo4By3 : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTo4By3, LargestCentredRectangle) {
  EXPECT_EQ(Fit4To3(GetParam().width, GetParam().height), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Outputs, FitTo4By3,
                         ::testing::Values(FitCase{640, 480, {0, 0, 640, 480}},
                                           FitCase{800, 480, {80, 0, 640, 480}},  // pillarbox
                                           FitCase{640, 600, {0, 60, 640, 480}},  // letterbox
                                           FitCase{720, 400, {93, 0, 533, 400}},  // rounds down
                                           FitCase{1920, 1080, {240, 0, 1440, 1080}},
                                           FitCase{480, 640, {0, 140, 480, 360}}));

PsfFont BlankFont() {
  return PsfFont(8, 16, std::vector<std::uint8_t>(256 * 16, 0), {});
}

class SdlHostOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string server = VirtualDisplay::FindServer();
    if (server.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    ASSERT_TRUE(display_.Start(server)) << "Xvfb did not start";
    setenv("DISPLAY", display_.name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  VirtualDisplay display_;
};

// The machine on a window host, as the runner assembles it.
struct WindowPc {
  explicit WindowPc(const WindowOptions& options) : host(options, console) {}
  void Attach() { host.Attach(machine, vga, keyboard); }
  ~WindowPc() { host.Detach(); }

  std::uint16_t ReadKey() { return testing::ReadKey(machine); }

  std::ostringstream console;
  SdlHost host;
  Machine machine{host, CpuModel::k386, 0};
  Vga vga{machine, BlankFont()};
  KeyboardController keyboard{machine};
  BiosKeyboard biosKeyboard{machine};
};

constexpr Rgb kQuadrant[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// Mode 13h with the four quadrants in red, green, blue and white.
void DrawQuadrants(Machine& machine, Vga& vga) {
  vga.SetMode(0x13);
  machine.Out(0x3C8, 1);
  for (const Rgb& c : kQuadrant) {
    machine.Out(0x3C9, c.r >> 2);
    machine.Out(0x3C9, c.g >> 2);
    machine.Out(0x3C9, c.b >> 2);
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int quadrant = (y >= 100) * 2 + (x >= 160);
      machine.memory().Write8(Vga::kGraphicsBase + y * 320 + x,
                              static_cast<std::uint8_t>(1 + quadrant));
    }
  }
}

// Presents until the screen shows a lit area of `expected` size (the X server may take a
// moment to map the window), then returns the last capture.
ScreenCapture PresentUntilShown(WindowPc& pc, const std::string& display, int width, int height) {
  for (int attempt = 0;; ++attempt) {
    pc.host.Poll();
    pc.host.OnPresent();
    ScreenCapture capture(display);
    const Viewport lit = capture.Lit();
    if ((lit.width == width && lit.height == height) || attempt == 100) return capture;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void ExpectQuadrants(const ScreenCapture& capture, const Viewport& lit) {
  for (int q = 0; q < 4; ++q) {
    const int x = lit.x + lit.width / 4 + (q % 2) * lit.width / 2;
    const int y = lit.y + lit.height / 4 + (q / 2) * lit.height / 2;
    const Rgb c = capture.At(x, y);
    EXPECT_EQ(c, kQuadrant[q]) << "quadrant " << q << " at " << x << "," << y << " is " << int{c.r}
                               << "," << int{c.g} << "," << int{c.b};
  }
}

TEST_F(SdlHostOnX, GraphicsFrameFillsTheWindowAt4To3AndIsPillarboxedWhenWider) {
  WindowPc pc(WindowOptions{false, 2, false});
  pc.Attach();
  DrawQuadrants(pc.machine, pc.vga);

  ScreenCapture capture = PresentUntilShown(pc, display_.name(), 640, 480);
  ASSERT_TRUE(capture.ok());
  Viewport lit = capture.Lit();
  ASSERT_EQ(lit.width, 640);  // 320x200 shown at 4:3, scale 2
  ASSERT_EQ(lit.height, 480);
  ExpectQuadrants(capture, lit);

  int window_x = 0;
  int window_y = 0;
  SDL_SetWindowSize(pc.host.window(), 800, 480);
  capture = PresentUntilShown(pc, display_.name(), 640, 480);
  SDL_GetWindowPosition(pc.host.window(), &window_x, &window_y);
  lit = capture.Lit();
  EXPECT_EQ(lit.width, 640);
  EXPECT_EQ(lit.height, 480);
  EXPECT_EQ(lit.x - window_x, 80);  // black bars of 80 pixels either side
  ExpectQuadrants(capture, lit);
}

// The program never presents the text screen; the host redraws it on its own.
TEST_F(SdlHostOnX, TextScreenIsRedrawnWithoutPresentsAt4To3) {
  WindowPc pc(WindowOptions{false, 2, false});
  pc.Attach();
  for (std::uint32_t cell = 0; cell < 80 * 25; ++cell) {
    pc.machine.memory().Write8(Vga::kTextBase + 2 * cell, ' ');
    pc.machine.memory().Write8(Vga::kTextBase + 2 * cell + 1, 0x10);  // blue background
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    pc.host.Poll();
    const ScreenCapture capture(display_.name());
    const Viewport lit = capture.Lit();
    if (lit.width == 640 && lit.height == 480 &&
        capture.At(lit.x + 320, lit.y + 240) == Rgb{0, 0, 170}) {
      SUCCEED();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "the blue text screen never filled the 640x480 window";
}

TEST_F(SdlHostOnX, ScriptedKeysComeFirstAndFullscreenKeysDoNotReachTheProgram) {
  WindowPc pc(WindowOptions{false, 1, false});
  pc.Attach();
  pc.host.SetKeys(ParseKeyScript("x"));
  EXPECT_EQ(pc.ReadKey(), 0x2D78);
  for (const SDL_Scancode scancode : {SDL_SCANCODE_F11, SDL_SCANCODE_B}) {
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event event{};
      event.type = type;
      event.key.keysym.scancode = scancode;
      SDL_PushEvent(&event);
    }
  }
  EXPECT_EQ(pc.ReadKey(), 0x3062);  // 'b', nothing for F11
}

TEST_F(SdlHostOnX, ClosingTheWindowHoldsEscapeDown) {
  WindowPc pc(WindowOptions{false, 1, false});
  pc.Attach();
  pc.machine.Out(0x21, pc.machine.In(0x21) | 0x02);  // the show polls with IRQ 1 masked
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
  pc.host.WaitForKey();
  EXPECT_TRUE(pc.host.close_requested());
  EXPECT_EQ(pc.machine.In(0x60), 0x01);
}

// The setup screen reads keys through the BIOS and ignores Escape; after a close it must
// not wait for a key that can never come.
TEST_F(SdlHostOnX, KeyWaitAfterCloseEndsTheRun) {
  WindowPc pc(WindowOptions{false, 1, false});
  pc.Attach();
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
  EXPECT_EQ(pc.ReadKey(), 0x011B);  // the Escape the close typed
  EXPECT_THROW(pc.ReadKey(), ShutdownRequested);
}

// A sound-side device counting its events from the audio thread.
class AudioTicker final : public TimedDevice {
 public:
  Clocks NextEventAt() const override { return next_.load(); }
  void RunEvent() override { next_.store(next_.load() + 100); }
  std::atomic<Clocks> next_{0};
};

TEST_F(SdlHostOnX, AudioDeviceRunsTheSoundSide) {
  WindowPc pc(WindowOptions{false, 1, false});
  AudioTicker ticker;
  pc.machine.AddSoundDevice(ticker);
  pc.Attach();
  ASSERT_TRUE(pc.host.has_audio_device());
  for (int attempt = 0; attempt < 250 && ticker.next_.load() < kPitHz / 10; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GE(ticker.next_.load(), kPitHz / 10);  // a tenth of a second of sound time ran
}

// Restores an environment variable when the test ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(SdlHost, NoDisplaySuggestsHeadless) {
  const ScopedEnv display("DISPLAY", nullptr);
  const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  const ScopedEnv driver("SDL_VIDEODRIVER", "x11");
  EXPECT_THAT([] { SdlHost host(WindowOptions{}); },
              ::testing::ThrowsMessage<WindowUnavailable>(::testing::HasSubstr("--headless")));
}

// Left to itself without a display, SDL picks a driver that draws into memory.
TEST(SdlHost, NoWindowOnADriverThatShowsNothing) {
  const ScopedEnv display("DISPLAY", nullptr);
  const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  const ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
  const ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  try {
    SdlHost host(WindowOptions{});
    // A console display (KMS) is a real one.
    EXPECT_STRNE(SDL_GetCurrentVideoDriver(), "offscreen");
    EXPECT_STRNE(SDL_GetCurrentVideoDriver(), "dummy");
  } catch (const WindowUnavailable& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("--headless"));
  }
}

TEST(SdlHost, InvisibleDriverAskedForByNameIsAllowed) {
  const ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  const ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  EXPECT_NO_THROW(SdlHost host(WindowOptions{}));
}

}  // namespace
}  // namespace tidemark::platform::host
