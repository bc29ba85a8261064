#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/devices/keyboard.h"
#include "platform/devices/pit.h"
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

// The host's real clock, moved by the test: a little at each reading on the test's thread
// (time passing between two things the program does), by a jump where the test preempts
// the process, and by what the host sleeps when the wait for events is faked too.
struct FakeTime {
  static std::chrono::steady_clock::time_point Now() {
    if (std::this_thread::get_id() == owner) ns += tick_ns + std::exchange(jump_ns, 0);
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns.load()));
  }
  // Installs the clock at machine time 0 (before Attach, which starts the machine there).
  static void Install(SdlHost& host, std::int64_t tick, SdlHost::EventWait wait = nullptr) {
    ns = 0;
    tick_ns = tick;
    jump_ns = 0;
    owner = std::this_thread::get_id();
    host.SetRealClock(&Now, wait);
  }
  static std::int64_t NsOf(Clocks clocks) { return clocks * 1'000'000'000 / kPitHz + 1; }

  static inline std::atomic<std::int64_t> ns{0};  // the audio thread reads it too
  static inline std::int64_t tick_ns = 0;
  static inline std::int64_t jump_ns = 0;  // added at the next reading
  static inline std::thread::id owner;
};

constexpr std::uint16_t kStatusPort = 0x3DA;
constexpr std::uint8_t kRetraceBit = 0x08;

// `near_end` runs at each poll that finds no retrace.
void WaitRetraceStart(Machine& m, const std::function<void()>& near_end = {}) {
  while (m.In(kStatusPort) & kRetraceBit) {
  }
  while (!(m.In(kStatusPort) & kRetraceBit)) {
    if (near_end) near_end();
  }
}

enum class Preempted { kNever, kAfterFirstRetrace, kJustBeforeSecondRetrace, kBeforeLatch };

// The show's timer calibration: interval-timer input clocks from the start of one vertical
// retrace to the next, with the process preempted at one point of it.
std::int64_t MeasureFrame(WindowPc& pc, Preempted at) {
  Machine& m = pc.machine;
  m.Cli();
  WaitRetraceStart(m);
  if (at == Preempted::kAfterFirstRetrace) FakeTime::jump_ns = 10'000'000;
  m.Out(0x43, 0x36);
  m.Out(0x40, 0);
  m.Out(0x40, 0);
  m.Sti();
  bool jumped = false;
  WaitRetraceStart(m, [&] {
    const Clocks now = pc.host.Now();
    const Clocks retrace = Vga::FrameStart(Vga::FrameAt(now) + 1) - Vga::kRetraceClocks;
    if (at == Preempted::kJustBeforeSecondRetrace && !jumped && retrace - now < 100) {
      FakeTime::jump_ns = 1'000'000;  // longer than the retrace
      jumped = true;
    }
  });
  if (at == Preempted::kBeforeLatch) FakeTime::jump_ns = 20'000'000;
  m.Cli();
  m.Out(0x43, 0x00);
  const std::uint16_t low = m.In(0x40);
  const std::uint16_t count = static_cast<std::uint16_t>(low | (m.In(0x40) << 8));
  m.Sti();
  return ((65'536 - count) % 65'536) / 2;  // mode 3 counts down by two
}

class PreemptedCalibration : public SdlHostOnX, public ::testing::WithParamInterface<Preempted> {};

// However long the process is away at any point, the program measures one frame, as on
// a PC: between two of its polls the clock moves less than a retrace lasts.
TEST_P(PreemptedCalibration, MeasuresOneFrame) {
  WindowPc pc(WindowOptions{false, 1, false});
  Pit pit{pc.machine};
  FakeTime::Install(pc.host, 1'000);  // a microsecond from one port access to the next
  pc.Attach();
  const std::int64_t frame = Vga::FrameStart(1) - Vga::FrameStart(0);
  const std::int64_t measured = MeasureFrame(pc, GetParam());
  EXPECT_NEAR(measured, frame, 2 * SdlHost::kMaxClockStep) << "frame " << frame;
}

INSTANTIATE_TEST_SUITE_P(Points, PreemptedCalibration,
                         ::testing::Values(Preempted::kNever, Preempted::kAfterFirstRetrace,
                                           Preempted::kJustBeforeSecondRetrace,
                                           Preempted::kBeforeLatch));

// The time held back is made up: a little at each port access, and all of it at a present.
TEST_F(SdlHostOnX, ClockMakesUpTimeHeldBack) {
  WindowPc pc(WindowOptions{false, 1, false});
  FakeTime::Install(pc.host, 1'000);
  pc.Attach();
  const Clocks gap = 50 * kPitHz / 1000;
  FakeTime::jump_ns = FakeTime::NsOf(gap);
  const Clocks start = pc.host.Now();
  Clocks last = start;
  int accesses = 0;
  for (; accesses < 1'000'000 && last - start < gap; ++accesses) {
    pc.machine.In(kStatusPort);
    const Clocks now = pc.host.Now();
    ASSERT_LE(now - last, SdlHost::kMaxClockStep) << "at access " << accesses;
    last = now;
  }
  EXPECT_GE(last - start, gap);  // caught up with the real clock
  EXPECT_GT(accesses, gap / SdlHost::kMaxClockStep);

  DrawQuadrants(pc.machine, pc.vga);
  pc.machine.In(kStatusPort);
  FakeTime::jump_ns = FakeTime::NsOf(gap);
  pc.machine.In(kStatusPort);
  const Clocks before = pc.host.Now();
  pc.host.OnPresent();
  EXPECT_GE(pc.host.Now() - before, gap - SdlHost::kMaxClockStep);
}

// The host's sleeps in a key wait, made in fake time: each ends as if it timed out, with
// the screen looked at first; after a second of machine time a key comes.
struct SleepInFakeTime {
  static int Wait(SDL_Event* event, int timeout_ms) {
    const Clocks now = FakeTime::ns.load() * kPitHz / 1'000'000'000;
    if (blue_at < 0) {
      for (int attempt = 0; attempt < 10; ++attempt) {  // X may take a moment
        const ScreenCapture capture(*display);
        const Viewport lit = capture.Lit();
        if (lit.width > 0 && capture.At(lit.x + lit.width / 2, lit.y + lit.height / 2) ==
                                 Rgb{0, 0, 170}) {
          blue_at = now;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    if (now > kPitHz) {
      *event = SDL_Event{};
      event->type = SDL_KEYDOWN;
      event->key.keysym.scancode = SDL_SCANCODE_A;
      return 1;
    }
    FakeTime::ns += std::int64_t{timeout_ms} * 1'000'000;
    return 0;
  }
  static inline const std::string* display = nullptr;
  static inline Clocks blue_at = -1;
};

// What the program writes to the text screen in the frame already shown comes up at the
// next frame while it waits for a key, not at the next blink or cursor phase.
TEST_F(SdlHostOnX, TextWrittenInTheFrameShownComesUpAtTheNextFrameInAKeyWait) {
  WindowPc pc(WindowOptions{false, 2, false});
  SleepInFakeTime::display = &display_.name();
  SleepInFakeTime::blue_at = -1;
  FakeTime::Install(pc.host, 0, &SleepInFakeTime::Wait);
  // Just after a phase change, so the next one is frames away.
  const Clocks phase = Vga::NextTextPhaseChange(0);
  const std::int64_t frame = Vga::FrameAt(phase);
  ASSERT_GT(Vga::NextTextPhaseChange(phase), Vga::FrameStart(frame + 2));
  FakeTime::ns = FakeTime::NsOf(phase);
  pc.Attach();
  ASSERT_TRUE(pc.host.has_audio_device());  // without one the wait wakes every frame anyway
  pc.host.Poll();  // the blank screen shown in this frame
  ASSERT_EQ(Vga::FrameAt(pc.host.Now()), frame);
  for (std::uint32_t cell = 0; cell < 80 * 25; ++cell) {
    pc.machine.memory().Write8(Vga::kTextBase + 2 * cell, ' ');
    pc.machine.memory().Write8(Vga::kTextBase + 2 * cell + 1, 0x10);  // blue background
  }
  pc.host.WaitForKey();
  ASSERT_GE(SleepInFakeTime::blue_at, 0) << "the blue screen never came up";
  EXPECT_LT(SleepInFakeTime::blue_at, Vga::FrameStart(frame + 2))
      << "came up at frame " << Vga::FrameAt(SleepInFakeTime::blue_at) << ", written in frame "
      << frame;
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
