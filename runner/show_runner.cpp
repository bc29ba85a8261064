#include "runner/show_runner.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "app/main_sequence.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/key_script.h"
#include "platform/host/png_file.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/pc.h"
#include "runner/table_dump.h"
#include "setup/setup_screen.h"

extern char** environ;

namespace tidemark::runner {
namespace {

using platform::host::KeyStroke;

class FileSink final : public app::EventSink {
 public:
  explicit FileSink(const std::string& path) : out_(path, std::ios::trunc) {
    if (!out_) throw std::runtime_error("--log: cannot create '" + path + "'");
  }
  void Write(std::string_view line) override {
    out_ << line << '\n';
    out_.flush();
  }

 private:
  std::ofstream out_;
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
    for (const std::string& key :
         setup::CardSelectionKeys(machine, *setup::CardFromName(*o.card))) {
      list += (list.empty() ? "" : ",") + key;
    }
  }
  if (o.keys) list += (list.empty() ? "" : ",") + *o.keys;
  return list.empty() ? std::vector<KeyStroke>{} : platform::host::ParseKeyScript(list);
}

// Shots, --until and --log around one run of the program on either host.
template <typename HostT>
int RunOn(HostT& host, const Options& o, platform::PsfFont font) {
  platform::PcConfig config;
  config.cpu = o.cpu;
  config.xmsKb = o.xmsKb;
  config.dos.environment = HostEnvironment();
  config.dos.directory = std::filesystem::current_path();
  // As DOS keeps it: the text after the program name, starting with its blank.
  if (o.objectFile) config.dos.command_tail = " " + *o.objectFile;
  platform::Pc pc(host, std::move(font), std::move(config));
  host.Attach(pc.machine, pc.vga, pc.keyboard);
  // A window host's sound thread must stop before the machine it drives goes away.
  struct Detacher {
    HostT& host;
    ~Detacher() {
      if constexpr (requires { host.Detach(); }) host.Detach();
    }
  } detacher{host};
  host.SetKeys(ScriptedKeys(o, pc.machine));

  app::Program program(pc.machine);
  std::unique_ptr<FileSink> log;
  if (o.log) {
    log = std::make_unique<FileSink>(*o.log);
    program.log.SetSink(log.get());
  }
  const auto shoot = [&](const Shot& s) {
    platform::RgbImage image;
    host.Snapshot(image);
    platform::host::WritePng(image, s.file);
  };
  const auto save = [&](Shot::When when) {
    for (const Shot& s : o.shots) {
      if (s.when == when) shoot(s);
    }
  };
  program.onSetupConfirmed = [&] {
    save(Shot::When::kSetup);
    // The emulated card is the one chosen on the setup screen, at its settings.
    if (program.soundConfig().card == static_cast<std::uint8_t>(CardType::kGravis)) {
      pc.InstallGus(program.soundConfig().basePort);
    }
  };
  program.onExit = [&] { save(Shot::When::kEnd); };
  if (o.dumpTables) {
    program.onTablesBuilt = [&] { DumpTables(program, pc.machine, *o.dumpTables); };
  }
  // Tick shots and --until count the show's timeline, which starts with part 1.
  std::vector<bool> taken(o.shots.size(), false);
  bool escape_pressed = false;
  program.video().SetPresentObserver([&] {
    if (program.part() < app::ShowPart::kPart1) return;
    const std::int32_t tick = program.timeline().TimelineTick;
    for (std::size_t i = 0; i < o.shots.size(); ++i) {
      const Shot& s = o.shots[i];
      if (s.when != Shot::When::kTick || taken[i] || tick < s.tick) continue;
      taken[i] = true;
      shoot(s);
    }
    if (o.until && !escape_pressed && tick >= *o.until) {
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
  }
  return pc.dos.exit_code();
}

}  // namespace

int RunShow(const Options& o) {
  const std::string font_path = o.font.value_or(platform::PsfFont::kDefaultPath);
  std::optional<platform::PsfFont> font;
  try {
    font = platform::PsfFont::Load(font_path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tidemark: --font: %s\n", e.what());
    return 2;
  }
  try {
    if (o.headless) {
      platform::host::HeadlessHost host;
      return RunOn(host, o, std::move(*font));
    }
    std::unique_ptr<platform::host::SdlHost> host;
    try {
      host = std::make_unique<platform::host::SdlHost>(platform::host::WindowOptions{
          .fullscreen = o.fullscreen, .scale = o.scale, .vsync = o.vsync});
    } catch (const platform::host::WindowUnavailable& e) {
      std::fprintf(stderr, "tidemark: %s\n", e.what());
      return 2;
    }
    return RunOn(*host, o, std::move(*font));
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "tidemark: %s\n", e.what());
    return 2;
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "tidemark: %s\n", e.what());
    return 1;
  }
}

}  // namespace tidemark::runner
