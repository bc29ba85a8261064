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
#include "platform/host/png_writer.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/pc.h"
#include "setup/setup_screen.h"

extern char** environ;

namespace tidemark::runner {
namespace {

class FileSink final : public app::EventSink {
 public:
  explicit FileSink(const std::string& path) : out_(path) {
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

}  // namespace

int RunShow(const Options& options) {
  (void)options;
  return 0;
}

}  // namespace tidemark::runner
