#include "runner/show_runner.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "app/main_sequence.h"
#include "host/headless/headless_host.h"
#include "host/key_script.h"
#ifdef __EMSCRIPTEN__
#include "host/web/web_host.h"
#else
#include "host/png_file.h"
#include "host/recording/video_recorder.h"
#include "host/sdl/sdl_host.h"
#endif
#include "data/assets.h"
#include "part3/text_pages.h"
#include "platform/pc.h"
#include "runner/exit_status.h"
#include "runner/forms_line.h"
#include "runner/hardware_list.h"
#include "runner/progress_line.h"
#include "runner/output_file.h"
#include "runner/run_guard.h"
#include "runner/shot_file.h"
#include "runner/timeline_watch.h"
#include "runner/table_dump.h"
#include "setup/setup_screen.h"

extern char** environ;

namespace tidemark::runner {
namespace {

using platform::host::KeyStroke;

// The --log file, under a temporary name until the run ends; a line it cannot write ends
// the run and leaves no log behind.
class FileSink final : public app::EventSink {
 public:
  FileSink(const std::string& path, PendingFiles& pending) : file_(path, "--log", pending) {}
  void Write(std::string_view line) override {
    text_.assign(line).push_back('\n');
    failed_ = true;
    file_.Write({reinterpret_cast<const std::uint8_t*>(text_.data()), text_.size()});
    failed_ = false;
  }
  // Puts the log under its name, unless a write failed.
  void Finish() {
    if (!failed_) file_.Commit();
  }

 private:
  OutputFile file_;
  std::string text_;
  bool failed_ = false;
};

std::vector<std::string> HostEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

// The keys typed at the setup screen: --card's keys (worked out from where the screen's
// presets put the cursor on this machine), then --keys.
std::vector<KeyStroke> ScriptedKeys(const Options& o, platform::Machine& machine) {
  std::string list;
  if (o.card) {
    for (const std::string& key : setup::CardSelectionKeys(machine, *o.card)) {
      list += (list.empty() ? "" : ",") + key;
    }
  }
  if (o.keys) list += (list.empty() ? "" : ",") + *o.keys;
  return list.empty() ? std::vector<KeyStroke>{} : platform::host::ParseKeyScript(list);
}

std::filesystem::path CurrentDirectory() {
  std::error_code ec;
  std::filesystem::path directory = std::filesystem::current_path(ec);
  if (ec) throw HostFailure("the current directory is gone: " + ec.message());
  return directory;
}

std::filesystem::path ExistingDirectory(const std::string& dir) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(dir, ec);
  if (ec || !std::filesystem::is_directory(absolute, ec)) {
    throw HostFailure("--cache-dir: '" + dir + "' is no directory");
  }
  return absolute;
}

// $XDG_CACHE_HOME/tidemark, or ~/.cache/tidemark when it is unset or not absolute (as the
// base directory rules say), made when missing. Only an absolute HOME is taken.
std::filesystem::path XdgCacheDirectory() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  std::filesystem::path base;
  if (xdg && std::filesystem::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !std::filesystem::path(home).is_absolute()) {
      throw HostFailure("--xdg-cache: neither XDG_CACHE_HOME nor HOME is an absolute path");
    }
    base = std::filesystem::path(home) / ".cache";
  }
  const std::filesystem::path dir = base / "tidemark";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) {
    throw HostFailure("--xdg-cache: cannot make '" + dir.string() + "': " + ec.message());
  }
  return dir;
}

std::unique_ptr<platform::Pc> MakePc(platform::Host& host, const Options& o,
                                     platform::PsfFont font) {
  platform::PcConfig config;
  config.cpu = o.cpu;
  config.xmsKb = o.xmsKb;
  config.dos.environment = HostEnvironment();
  config.dos.directory = o.xdgCache   ? XdgCacheDirectory()
                         : o.cacheDir ? ExistingDirectory(*o.cacheDir)
                                      : CurrentDirectory();
  // As DOS keeps it: the text after the program name, starting with its blank.
  if (o.objectFile) config.dos.command_tail = " " + *o.objectFile;
  try {
    return std::make_unique<platform::Pc>(host, std::move(font), std::move(config));
  } catch (const std::runtime_error& e) {
    // The only thing the PC refuses is a font whose glyphs do not fit the text cells.
    throw std::invalid_argument(std::string("--font: ") + e.what());
  }
}

// "50:x.png" and the like: a shot as the command line named it.
std::string Describe(const Shot& s) {
  const std::string when = s.when == Shot::When::kSetup ? "setup"
                           : s.when == Shot::When::kEnd ? "end"
                                                        : std::to_string(s.tick);
  return when + ":" + s.file;
}

#ifndef __EMSCRIPTEN__
platform::host::RecordSettings RecordSettingsOf(const Options& o) {
  return {.path = o.record.value_or(""), .scale = o.recordScale.value_or(3),
          .fps = o.recordFps.value_or(0)};
}
#endif

music::SongPosition MusicPosition(app::Program& program) {
  const auto card = static_cast<CardType>(program.soundConfig().card);
  if (card == CardType::kSilent) return {};
  if (card == CardType::kGravis) return program.players().gus.sequencer().Position();
  return program.players().sb.sequencer().Position();
}

// Shots, --until, --from, --record and --log around one run of the program on either host.
template <typename HostT>
int RunOn(HostT& host, const Options& o, platform::PsfFont font, PendingFiles& pending) {
#ifndef __EMSCRIPTEN__  // no WAV files or recordings in the web build
  // Declared first so that it outlives a window host's sound thread, which feeds it.
  std::unique_ptr<platform::host::VideoRecorder> recorder;
#endif
  const std::unique_ptr<platform::Pc> pc_on_heap = MakePc(host, o, std::move(font));
  platform::Pc& pc = *pc_on_heap;
#ifndef __EMSCRIPTEN__
  if (o.wav) {
    try {
      host.RecordWav(*o.wav, o.wavCardRate ? platform::host::WavRate::kCard
                                           : platform::host::WavRate::kConverted);
    } catch (const std::runtime_error& e) {
      throw HostFailure(e.what());
    }
  }
  if (o.record) {
    try {
      recorder = std::make_unique<platform::host::VideoRecorder>(RecordSettingsOf(o));
    } catch (const std::runtime_error& e) {
      throw HostFailure(e.what());
    }
    if (o.from) {
      if constexpr (requires { host.KeepCardSound(); }) host.KeepCardSound();
    } else {
      host.RecordVideo(*recorder);
    }
  }
#endif
  // After the WAV and the recording are set up, so that a window's audio device, which
  // starts here, feeds both from its first block.
  host.Attach(pc.machine, pc.vga, pc.keyboard);
  // A window host's sound thread must stop before the machine it drives goes away.
  struct Detacher {
    HostT& host;
    ~Detacher() {
      if constexpr (requires { host.Detach(); }) host.Detach();
    }
  } detacher{host};
  host.SetKeys(ScriptedKeys(o, pc.machine));
  // Cards named by --hardware are in the PC from the start.
  std::string hardware_error;
  if (o.hardware) {
    const std::string problem = InstallCards(pc, ParseHardware(*o.hardware, hardware_error).value());
    if (!problem.empty()) throw std::invalid_argument("--hardware: " + problem);
  }

  app::Program program(pc.machine);
  std::unique_ptr<FileSink> log;
  if (o.log) {
    log = std::make_unique<FileSink>(*o.log, pending);
    program.log.SetSink(log.get());
    program.log.Event("%s", FormsLine().c_str());
  }
  if constexpr (requires { host.SetWatch(platform::Clocks{}, std::function<void()>{}); }) {
    host.SetStopRequest(&RunGuard::signal());
    host.SetWatch(TimelineWatch::kEvery, [&, watch = TimelineWatch{}]() mutable {
      watch.Check(program.timeline().TimelineTick, program.part() >= app::ShowPart::kPart1,
                  host.Now());
    });
  }
  std::vector<bool> taken(o.shots.size(), false);
  const auto shoot = [&](std::size_t i) {
    taken[i] = true;
    const Shot& s = o.shots[i];
    if (IsRawShotName(s.file)) {
      WriteOutputFile(s.file, "--shot", RawShot(pc.vga, pc.machine.memory()), pending);
      return;
    }
#ifdef __EMSCRIPTEN__
    throw HostFailure("--shot: the web build writes raw shots only: " + s.file);
#else
    platform::RgbImage image;
    host.Snapshot(image);
    WriteOutputFile(s.file, "--shot", platform::host::EncodePng(image), pending);
#endif
  };
  const auto save = [&](Shot::When when) {
    for (std::size_t i = 0; i < o.shots.size(); ++i) {
      if (o.shots[i].when == when) shoot(i);
    }
  };
  program.onSetupConfirmed = [&] {
    save(Shot::When::kSetup);
    // Without --hardware the emulated card is the one chosen on the setup screen, at its
    // settings. A choice on the PC's own line (the screen offers IRQ 0 and 1, and a preset
    // it cannot read gives 0) finds no card there, and the show runs silent.
    if (o.hardware) return;
    const std::string problem = InstallCards(pc, DefaultHardware(program.soundConfig()));
    if (!problem.empty()) {
      std::fprintf(stderr, "tidemark: no card at the setup screen's settings (%s); the show runs silent\n",
                   problem.c_str());
    }
  };
  program.onExit = [&] { save(Shot::When::kEnd); };
  if (o.dumpTables) {
    program.onTablesBuilt = [&] { DumpTables(program, pc.machine, *o.dumpTables, pending); };
  }
  // Tick shots and --until count the show's timeline, which starts with part 1. A
  // headless run without --until ends after the show's first whole pass, which part 3's
  // start fixes: its TickCounter starts at 0 there and counts with the timeline.
  std::optional<std::int32_t> until = o.until;
  const bool until_pass_end = o.headless && !o.until;
  bool escape_pressed = false;
  bool from_reached = false;
  std::optional<ProgressLine> progress;
  if (o.headless) progress.emplace(stderr);
  program.video().SetPresentObserver([&] {
    if (program.part() < app::ShowPart::kPart1) return;
    const std::int32_t tick = program.timeline().TimelineTick;
    if (until_pass_end && !until && program.part() == app::ShowPart::kPart3) {
      until = FirstPassEnd(tick, program.timeline().TickCounter);
    }
    if (o.from && !from_reached && tick >= *o.from) {
      from_reached = true;
      // Where the music is, for comparing a window run's switch with a headless run.
      if (program.log.enabled()) {
        const music::SongPosition at = MusicPosition(program);
        program.log.Event("from timeline tick %d: music at order %u row %u", tick, at.order,
                          at.row);
      }
#ifndef __EMSCRIPTEN__
      // The recording first: going live starts the audio device, which feeds it.
      if (recorder) host.RecordVideo(*recorder);
      if constexpr (requires { host.GoLive(); }) host.GoLive();
#endif
    }
    for (std::size_t i = 0; i < o.shots.size(); ++i) {
      const Shot& s = o.shots[i];
      if (s.when != Shot::When::kTick || taken[i] || tick < s.tick) continue;
      shoot(i);
    }
    if (progress) {
      progress->Update(tick, static_cast<int>(program.part()), until,
                       static_cast<double>(host.Now()) / platform::kPitHz);
    }
    if (until && !escape_pressed && tick >= *until) {
      escape_pressed = true;
      host.PressEscape();
    }
  });
  if (program.log.enabled()) {
    program.video().SetFadeObserver(
        [&](int index) { program.log.Event("fade palette %d uploaded", index); });
  }
  try {
    program.Run();
  } catch (const platform::ProgramTerminated&) {
  } catch (...) {
    // Whatever ended the run, the log's lines are true as far as they go.
    if (log) log->Finish();
    throw;
  }
  if (log) log->Finish();
  if (progress) progress->Clear();
#ifndef __EMSCRIPTEN__
  try {
    host.FinishVideo();
  } catch (const std::runtime_error& e) {
    throw HostFailure(e.what());
  }
  // The WAV file's last frames and its final header; a write error is a host failure.
  try {
    host.FinishRecording();
  } catch (const std::runtime_error& e) {
    throw HostFailure(e.what());
  }
#endif
  std::string missing;
  for (std::size_t i = 0; i < o.shots.size(); ++i) {
    if (!taken[i]) missing += " " + Describe(o.shots[i]);
  }
  const int status = pc.dos.exit_code();
  if (missing.empty()) return status;
  const std::string end =
      program.part() < app::ShowPart::kPart1
          ? "before the show's timeline started"
          : "at timeline tick " + std::to_string(program.timeline().TimelineTick);
  std::fprintf(stderr, "tidemark: shots never taken (the run ended %s):%s\n", end.c_str(),
               missing.c_str());
  // The program's own failure status says more than the shots it kept from being taken.
  return status != kExitNormal ? status : kExitHostFailure;
}

}  // namespace

std::int32_t FirstPassEnd(std::int32_t timeline_tick, std::uint32_t part3_tick) {
  const std::int32_t part3_start = timeline_tick - static_cast<std::int32_t>(part3_tick);
  return part3_start + static_cast<std::int32_t>(part3::FirstTextPass(data::kPageText).end);
}

int RunShow(const Options& o) {
#ifndef __EMSCRIPTEN__
  if (o.record) {
    try {
      platform::host::CheckRecordSettings(RecordSettingsOf(o));
    } catch (const platform::host::RecordingUnavailable& e) {
      std::fprintf(stderr, "tidemark: %s\n", e.what());
      return kExitHostFailure;
    } catch (const std::invalid_argument& e) {
      std::fprintf(stderr, "tidemark: %s\n", e.what());
      return kExitUsage;
    }
  }
#endif
  const std::string font_path = o.font.value_or(platform::PsfFont::kDefaultPath);
  std::optional<platform::PsfFont> font;
  try {
    font = platform::PsfFont::Load(font_path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tidemark: --font: %s\n", e.what());
    return kExitUsage;
  }
  PendingFiles pending;
  std::optional<RunGuard> guard;
#ifndef __EMSCRIPTEN__  // one thread, and no signals, in a page or under node
  try {
    // The window host sleeps in SDL's event wait: a pushed quit event wakes it.
    guard.emplace(pending, o.headless ? std::function<void()>{}
                                      : [] { platform::host::SdlHost::RequestClose(); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tidemark: %s\n", e.what());
    return kExitHostFailure;
  }
#endif
  // A run asked to end by a signal ends with the status a shell expects of it.
  const auto status = [](int run_status) {
    const int signal = RunGuard::signal().load();
    return signal != 0 ? 128 + signal : run_status;
  };
  try {
    if (o.headless) {
#ifdef __EMSCRIPTEN__
      // Declared first: the cards play into them until the PC goes.
      std::vector<std::unique_ptr<platform::host::PageSound>> cards;
#endif
      platform::host::HeadlessHost host;
#ifdef __EMSCRIPTEN__
      if (platform::host::InPage()) {
        host.SetSoundSources([&] {
          const auto id = static_cast<int>(cards.size());
          return cards.emplace_back(std::make_unique<platform::host::PageSound>(id)).get();
        });
      }
#endif
      return status(RunOn(host, o, std::move(*font), pending));
    }
#ifdef __EMSCRIPTEN__
    platform::host::WebHost host;
    return RunOn(host, o, std::move(*font), pending);
#else
    std::unique_ptr<platform::host::SdlHost> host;
    try {
      host = std::make_unique<platform::host::SdlHost>(platform::host::WindowOptions{
          .fullscreen = o.fullscreen, .scale = o.scale, .vsync = o.vsync});
    } catch (const platform::host::WindowUnavailable& e) {
      std::fprintf(stderr, "tidemark: %s\n", e.what());
      return kExitHostFailure;
    }
    host->SetCloseObserver([&] { guard->WindowClosed(); });
    if (o.from) host->StartVirtual();
    return status(RunOn(*host, o, std::move(*font), pending));
#endif
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "tidemark: %s\n", e.what());
    return kExitUsage;
  } catch (const std::exception& e) {
    // The program itself reports its failures through its exit code; whatever throws is
    // the host's side: a file, the directory, the window.
    std::fprintf(stderr, "tidemark: %s\n", e.what());
    return kExitHostFailure;
  }
}

}  // namespace tidemark::runner
