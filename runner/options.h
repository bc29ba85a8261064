// The tidemark command line: what scripts and tests rely on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/cpu.h"
#include "music/core/sound_config.h"

namespace tidemark::runner {

struct Shot {
  enum class When { kSetup, kTick, kEnd };
  When when = When::kTick;
  std::int32_t tick = 0;
  std::string file;
};

struct Options {
  std::optional<CardType> card;
  std::optional<std::string> keys;  // the --keys list as given
  bool headless = false;
  std::optional<std::int32_t> until;
  std::optional<std::int32_t> from;
  std::vector<Shot> shots;
  std::optional<std::string> wav;
  bool wavCardRate = false;  // --wav-rate card
  std::optional<std::string> dumpTables;
  std::optional<std::string> hardware;
  std::uint32_t xmsKb = 16'384;
  platform::CpuModel cpu = platform::CpuModel::k386;
  std::optional<std::string> font;
  std::optional<std::string> log;
  std::optional<std::string> record;
  std::optional<std::string> cacheDir;
  bool xdgCache = false;
  std::optional<int> recordScale;  // default 3: 960x600, shown at 4:3
  std::optional<int> recordFps;    // default: the display's own 70.086 a second
  bool fullscreen = false;
  int scale = 3;  // 960x720: the smallest 4:3 window that shows the 720x400 text screen unshrunk
  bool vsync = true;
  bool help = false;
  bool version = false;
  std::optional<std::string> objectFile;
};

// Parses argv[1..]; on a usage error returns nullopt and sets `error` to a message that
// names the bad option or value.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

// The --help text, made from the same table that ParseOptions reads.
std::string HelpText();

}  // namespace tidemark::runner
