// The intro in a real window on a private X server, watched through X as a user sees it:
// the setup screen, then graphics, then Escape (or closing the window) and the end screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "data/assets.h"
#include "platform/devices/cp437.h"
#include "tests/host/window/x_display.h"
#include "tests/show/run_tidemark.h"

// Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace tidemark {
namespace {

using platform::host::Rgb;
using platform::host::ScreenCapture;
using platform::host::VirtualDisplay;

// tidemark started in the background on `display`, standard output to a file.
class WindowRun {
 public:
  WindowRun(const std::filesystem::path& dir, const std::string& display,
            std::vector<std::string> args = {})
      : dir_(dir) {
    const std::string binary = std::string(TIDEMARK_BINARY_DIR) + "/runner/tidemark";
    // SDL's X and D-Bus libraries leak in ways a sanitizer build cannot suppress by name.
    std::vector<std::string> env = {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy",
                                    "ASAN_OPTIONS=detect_leaks=0"};
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      if (v.rfind("DISPLAY=", 0) && v.rfind("ULTRASND=", 0) && v.rfind("BLASTER=", 0) &&
          v.rfind("ASAN_OPTIONS=", 0)) {
        env.push_back(v);
      }
    }
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (dir / "stdout.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string err = (dir / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The program's cache files go to its own directory.
    chdir_ok_ = chdir(dir.c_str()) == 0;
    if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
      pid_ = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~WindowRun() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0 && chdir_ok_; }
  void Signal(int number) const { kill(pid_, number); }
  // The exit status, or -1 when the program has not ended within `seconds`.
  int Wait(int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  std::string out() const { return testing::ReadFile(dir_ / "stdout.txt"); }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = 0;
  bool exited_ = false;
  bool chdir_ok_ = false;
};

// Polls the X screen until `seen` holds or `seconds` pass.
bool ScreenShows(const std::string& display, int seconds,
                 const std::function<bool(const ScreenCapture&)>& seen) {
  for (int i = 0; i < seconds * 10; ++i) {
    ScreenCapture capture(display);
    if (capture.ok() && seen(capture)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Whether any pixel of the screen has colour `c` (sampled every few pixels).
bool Shows(const ScreenCapture& s, Rgb c) {
  for (int y = 0; y < 768; y += 3) {
    for (int x = 0; x < 1024; x += 3) {
      if (s.At(x, y) == c) return true;
    }
  }
  return false;
}

// A graphics frame lit to its edges: a 4:3 rectangle (a text screen never is).
bool Lit4By3(const ScreenCapture& s) {
  const auto lit = s.Lit();
  return lit.width != 0 && lit.width * 3 == lit.height * 4;
}

// Presses and releases `key`; a hold of 0 sends both at once, as an automation tool's
// plain key press does.
void TypeKey(const std::string& display, KeySym key,
             std::chrono::milliseconds hold = std::chrono::milliseconds(100)) {
  Display* d = XOpenDisplay(display.c_str());
  ASSERT_NE(d, nullptr);
  const KeyCode code = XKeysymToKeycode(d, key);
  XTestFakeKeyEvent(d, code, True, 0);
  if (hold.count() > 0) {
    XSync(d, False);
    std::this_thread::sleep_for(hold);
  }
  XTestFakeKeyEvent(d, code, False, 0);
  XSync(d, False);
  XCloseDisplay(d);
}

// Asks every top-level window to close, as a window manager's close button does.
void CloseWindows(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  ASSERT_NE(d, nullptr);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom close = XInternAtom(d, "WM_DELETE_WINDOW", False);
  for (unsigned i = 0; i < count; ++i) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = children[i];
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(close);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, children[i], False, NoEventMask, &e);
  }
  if (children) XFree(children);
  XSync(d, False);
  XCloseDisplay(d);
}

// Destroys every top-level window, as any X client may.
void DestroyWindows(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  ASSERT_NE(d, nullptr);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
  for (unsigned i = 0; i < count; ++i) XDestroyWindow(d, children[i]);
  if (children) XFree(children);
  XSync(d, False);
  XCloseDisplay(d);
}

std::string EndScreenUtf8() {
  return platform::ConsoleText().Convert(data::kEndScreen);
}

constexpr Rgb kCursorMagenta = {0xAA, 0x00, 0xAA};

class WindowShow : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string server = VirtualDisplay::FindServer();
    if (server.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    ASSERT_TRUE(x_.Start(server));
  }
  VirtualDisplay x_;
};

TEST_F(WindowShow, SetupScreenThenGraphicsThenEscapeEndsWithTheEndScreen) {
  WindowRun run(testing::FreshDir("window-escape"), x_.name());
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(ScreenShows(x_.name(), 20, [](const auto& s) { return Shows(s, kCursorMagenta); }))
      << "the setup screen never appeared";
  TypeKey(x_.name(), XK_Return);
  // Part 1 fades in from black over its background, which reaches the frame's edges; the
  // dark moment between the text screen and the fade is too short to be sure to see.
  ASSERT_TRUE(ScreenShows(x_.name(), 90, [](const auto& s) { return Lit4By3(s); }))
      << "no 4:3 graphics frame was shown";
  TypeKey(x_.name(), XK_Escape);
  EXPECT_EQ(run.Wait(10), 0);
  EXPECT_EQ(run.out(), EndScreenUtf8());
}

TEST_F(WindowShow, AnEscapeWithNoHoldEndsPartOne) {
  WindowRun run(testing::FreshDir("window-tap"), x_.name());
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(ScreenShows(x_.name(), 20, [](const auto& s) { return Shows(s, kCursorMagenta); }))
      << "the setup screen never appeared";
  TypeKey(x_.name(), XK_Return, std::chrono::milliseconds(0));
  ASSERT_TRUE(ScreenShows(x_.name(), 90, [](const auto& s) { return Lit4By3(s); }))
      << "no 4:3 graphics frame was shown";
  TypeKey(x_.name(), XK_Escape, std::chrono::milliseconds(0));
  EXPECT_EQ(run.Wait(10), 0);
  EXPECT_EQ(run.out(), EndScreenUtf8());
}

TEST_F(WindowShow, ClosingTheWindowAtTheSetupScreenEndsTheProgram) {
  WindowRun run(testing::FreshDir("window-close"), x_.name());
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(ScreenShows(x_.name(), 20, [](const auto& s) { return Shows(s, kCursorMagenta); }));
  CloseWindows(x_.name());
  EXPECT_EQ(run.Wait(10), 0);
  EXPECT_EQ(run.out(), EndScreenUtf8());
}

// The X screen's pixels in the window's area, to compare two moments.
std::vector<Rgb> Pixels(const std::string& display) {
  ScreenCapture capture(display);
  std::vector<Rgb> pixels;
  if (!capture.ok()) return pixels;
  for (int y = 0; y < 720; y += 2) {
    for (int x = 0; x < 960; x += 2) pixels.push_back(capture.At(x, y));
  }
  return pixels;
}

// How soon part 3 shows is a figure for the benchmarks, not a bound here: a sanitizer build
// on a loaded machine takes longer than a user's.
TEST_F(WindowShow, FromShowsPart3AsAHeadlessRunHasIt) {
  const auto dir = testing::FreshDir("window-from");
  WindowRun run(dir, x_.name(),
                {"--card", "gus", "--from", "3200", "--until", "3260", "--shot", "3200:w.raw",
                 "--log", "w.log"});
  ASSERT_TRUE(run.started());
  // Nothing is drawn before the switch, so a lit frame is part 3's.
  ASSERT_TRUE(ScreenShows(x_.name(), 60, [](const auto& s) { return Lit4By3(s); }));
  EXPECT_EQ(run.Wait(20), 0);
  const auto headless = testing::FreshDir("window-from-headless");
  ASSERT_EQ(testing::RunTidemark(headless, {"--headless", "--card", "gus", "--from", "3200",
                                            "--until", "3260", "--shot", "3200:h.raw", "--log",
                                            "h.log"})
                .status,
            0);
  // The frame at the switch, and the log up to it with the music's position there.
  EXPECT_TRUE(testing::ReadFile(dir / "w.raw") == testing::ReadFile(headless / "h.raw"));
  const auto upto_switch = [](const std::string& log) {
    const std::size_t at = log.find("from timeline tick 3200: music at order");
    return at == std::string::npos ? std::string() : log.substr(0, log.find('\n', at));
  };
  const std::string window_log = upto_switch(testing::ReadFile(dir / "w.log"));
  ASSERT_FALSE(window_log.empty());
  EXPECT_EQ(window_log, upto_switch(testing::ReadFile(headless / "h.log")));
}

TEST_F(WindowShow, ARecordingPlaysAndItsSoundIsTheWav) {
  const auto dir = testing::FreshDir("window-record");
  WindowRun run(dir, x_.name(),
                {"--card", "gus", "--until", "250", "--record", "w.mkv", "--record-scale", "1",
                 "--wav", "w.wav"});
  ASSERT_TRUE(run.started());
  // A sanitizer build on a busy two-core machine takes a while over its precalculation.
  ASSERT_EQ(run.Wait(200), 0);
  const testing::RunResult probe = testing::RunShell(
      "cd " + testing::Quote(dir.string()) +
          " && ffprobe -v error -show_entries stream=codec_name -of csv=p=0 w.mkv",
      dir / "probe.txt");
  EXPECT_EQ(probe.out, "ffv1\nflac\n");
  const std::string pcm =
      testing::RunShell("cd " + testing::Quote(dir.string()) +
                            " && ffmpeg -v error -i w.mkv -map 0:a -f s16le -",
                        dir / "decode.txt")
          .out;
  const std::string wav = testing::ReadFile(dir / "w.wav");
  // Some music at least (under a sanitizer the device's thread plays well behind).
  ASSERT_GT(wav.size(), 44u + 4 * 8'820);
  const std::string samples = wav.substr(44);
  ASSERT_NE(samples.find_first_not_of('\0'), std::string::npos) << "no music to compare";
  ASSERT_GE(pcm.size(), samples.size());
  EXPECT_TRUE(pcm.compare(0, samples.size(), samples) == 0);
}

TEST_F(WindowShow, F12SavesTheFrameAndPauseHoldsTheMachine) {
  const auto dir = testing::FreshDir("window-keys");
  WindowRun run(dir, x_.name(), {"--card", "silent"});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(ScreenShows(x_.name(), 90, [](const auto& s) { return Lit4By3(s); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  TypeKey(x_.name(), XK_F12);
  // Apart, so that the second press is no key repeat.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  TypeKey(x_.name(), XK_F12);
  TypeKey(x_.name(), XK_Pause);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<Rgb> held = Pixels(x_.name());
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_TRUE(Pixels(x_.name()) == held) << "the picture moved while paused";
  TypeKey(x_.name(), XK_Pause);
  // Part 1's flight goes on: the picture changes again.
  EXPECT_TRUE(ScreenShows(x_.name(), 5, [&](const auto&) { return Pixels(x_.name()) != held; }));
  TypeKey(x_.name(), XK_Escape);
  EXPECT_EQ(run.Wait(10), 0);
  EXPECT_EQ(run.out(), "tidemark: saved tidemark-0000.png\ntidemark: saved tidemark-0001.png\n" +
                           EndScreenUtf8());
  EXPECT_TRUE(std::filesystem::exists(dir / "tidemark-0000.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "tidemark-0001.png"));
}

// SIGINT, SIGTERM and SIGHUP close the window: the program takes its exit path, at the
// setup screen or in the show, and the status says which signal it was.
TEST_F(WindowShow, SignalsEndTheRunThroughItsExitPathWithTheirStatus) {
  for (const auto& [number, status, at_setup] :
       {std::tuple{SIGTERM, 143, true}, {SIGINT, 130, false}, {SIGHUP, 129, true}}) {
    SCOPED_TRACE(number);
    WindowRun run(testing::FreshDir("window-signal"), x_.name());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(ScreenShows(x_.name(), 20, [](const auto& s) { return Shows(s, kCursorMagenta); }));
    if (!at_setup) {
      TypeKey(x_.name(), XK_Return);
      ASSERT_TRUE(ScreenShows(x_.name(), 90, [](const auto& s) { return Lit4By3(s); }));
    }
    run.Signal(number);
    EXPECT_EQ(run.Wait(10), status);
    EXPECT_EQ(run.out(), EndScreenUtf8());
  }
}

// Another X client destroying the window ends the run as closing it does, not with Xlib's
// "BadWindow" and status 1.
TEST_F(WindowShow, AWindowDestroyedFromOutsideEndsTheRunThroughItsExitPath) {
  for (const bool at_setup : {true, false}) {
    SCOPED_TRACE(at_setup ? "at the setup screen" : "in part 1");
    WindowRun run(testing::FreshDir("window-destroyed"), x_.name());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(ScreenShows(x_.name(), 20, [](const auto& s) { return Shows(s, kCursorMagenta); }));
    if (!at_setup) {
      TypeKey(x_.name(), XK_Return);
      ASSERT_TRUE(ScreenShows(x_.name(), 90, [](const auto& s) { return Lit4By3(s); }));
    }
    DestroyWindows(x_.name());
    EXPECT_EQ(run.Wait(10), 0);
    EXPECT_EQ(run.out(), EndScreenUtf8());
  }
}

}  // namespace
}  // namespace tidemark
