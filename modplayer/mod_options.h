// The module player's command line:
//   tidemark-mod FILE [--path gus|sb] [--trace] [--seconds N] [--wav OUT] [--order N]
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "player/module_format.h"

namespace tidemark::modplayer {

struct ModOptions {
  std::string file;
  player::PlayerPath path = player::PlayerPath::kGus;
  bool trace = false;
  double seconds = 10.0;
  std::optional<std::string> wav;
  int order = 0;
  bool help = false;
};

// nullopt with `error` naming the bad option on a usage error.
std::optional<ModOptions> ParseModOptions(const std::vector<std::string>& args, std::string& error);
const char* ModUsage();

}  // namespace tidemark::modplayer
