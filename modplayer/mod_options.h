// The module player's command line:
//   tidemark-mod FILE [--path gus|sb] [--trace] [--seconds N] [--wav OUT] [--order N]
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "music/core/module_format.h"

namespace tidemark::modplayer {

struct ModOptions {
  std::string file;
  music::PlayerPath path = music::PlayerPath::kGus;
  bool trace = false;
  double seconds = 10.0;
  std::optional<std::string> wav;
  bool wavCardRate = false;  // --wav-rate card
  // To the audio device in real time (the command line without --trace and --wav), with
  // the position display when `terminal`.
  bool live = false;
  bool terminal = false;
  int order = 0;
  bool help = false;
};

// nullopt with `error` naming the bad option on a usage error.
std::optional<ModOptions> ParseModOptions(const std::vector<std::string>& args, std::string& error);
const char* ModUsage();

}  // namespace tidemark::modplayer
