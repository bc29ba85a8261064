// tidemark-mod: plays a module file through either player of the program on the emulated PC.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "modplayer/mod_options.h"
#include "modplayer/mod_run.h"

namespace {

// Larger than any module of the accepted layouts with room to spare.
constexpr long kMaxFileBytes = 64L << 20;

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  // Opened without blocking, so a FIFO with no writer is refused instead of waited on; only
  // a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? "a directory, not a module" : "not a regular file";
    ::close(fd);
    return false;
  }
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  bytes.clear();
  std::uint8_t chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (bytes.size() + n > static_cast<std::size_t>(kMaxFileBytes)) {
      error = "larger than 64 MiB, not a module";
      std::fclose(f);
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) error = "read error";
  return !failed;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tidemark::modplayer;
  std::string error;
  auto options = ParseModOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << "tidemark-mod: " << error << "\n" << ModUsage();
    return 2;
  }
  if (options->help) {
    std::cout << ModUsage();
    return 0;
  }
  // The GF1's voice loop takes its form at the program's level.
  const tidemark::forms::Setting forms = tidemark::forms::ApplySwitch();
  if (!forms.error.empty()) {
    std::cerr << "tidemark-mod: " << forms.error << "\n";
    return 2;
  }
  if (!forms.note.empty()) std::cerr << "tidemark-mod: " << forms.note << "\n";
  std::vector<std::uint8_t> image;
  if (!ReadFile(options->file, image, error)) {
    std::cerr << "tidemark-mod: " << options->file << ": " << error << "\n";
    return 1;
  }
  options->live = !options->trace && !options->wav;
  options->terminal = isatty(STDOUT_FILENO) != 0;
  std::ios::sync_with_stdio(false);
  return PlayModule(*options, image, std::cout, std::cerr);
}
