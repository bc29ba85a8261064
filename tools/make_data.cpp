// Regenerates the embedded assets of data/ from their generators, byte for byte:
//   make_data DATA_DIR
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tools/end_screen_art.h"
#include "tools/page_art.h"
#include "tools/soundtrack.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_data DATA_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!WriteFile(dir + "/endscreen.bin", tidemark::tools::MakeEndScreenArt())) {
    std::fprintf(stderr, "make_data: cannot write %s/endscreen.bin\n", dir.c_str());
    return 1;
  }
  try {
    if (!WriteFile(dir + "/pictures.bin", tidemark::tools::MakePicturePack())) {
      std::fprintf(stderr, "make_data: cannot write %s/pictures.bin\n", dir.c_str());
      return 1;
    }
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "make_data: %s\n", e.what());
    return 1;
  }
  std::vector<std::uint8_t> module;
  try {
    module = tidemark::tools::MakeSoundtrack();
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "make_data: soundtrack.mod: %s\n", e.what());
    return 1;
  }
  if (!WriteFile(dir + "/soundtrack.mod", module)) {
    std::fprintf(stderr, "make_data: cannot write %s/soundtrack.mod\n", dir.c_str());
    return 1;
  }
  return 0;
}
