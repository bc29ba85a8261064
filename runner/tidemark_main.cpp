// tidemark: the intro on the emulated PC, in a window or headless.
#include <cstdio>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "runner/exit_status.h"
#include "runner/options.h"
#include "runner/show_runner.h"

int main(int argc, char** argv) {
  using namespace tidemark::runner;
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "tidemark: %s\nTry 'tidemark --help'.\n", error.c_str());
    return kExitUsage;
  }
  if (options->help) {
    std::fputs(HelpText().c_str(), stdout);
    return kExitNormal;
  }
  if (options->version) {
    std::puts("tidemark " TIDEMARK_VERSION);
    return kExitNormal;
  }
  // Before anything runs a hot loop: the level every loop's form is chosen at.
  const tidemark::forms::Setting forms = tidemark::forms::ApplySwitch();
  if (!forms.error.empty()) {
    std::fprintf(stderr, "tidemark: %s\nTry 'tidemark --help'.\n", forms.error.c_str());
    return kExitUsage;
  }
  if (!forms.note.empty()) std::fprintf(stderr, "tidemark: %s\n", forms.note.c_str());
  return RunShow(*options);
}
