// Regenerates the embedded assets of data/ from their generators, byte for byte:
//   make_data DATA_DIR
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/end_screen_art.h"
#include "tools/glyph_art.h"
#include "tools/object_glyphs.h"
#include "tools/page_art.h"
#include "tools/page_text.h"
#include "tools/soundtrack.h"

namespace {

// std::function lets plain functions and lambdas share one table. MakeGlyphFont needs the lambda
// because a default argument is not part of a function's type.
struct Asset {
  const char* file;
  std::function<std::vector<std::uint8_t>()> make;
};

// Binary mode keeps bytes such as 0x0A unchanged where text mode would convert them. A failed open
// leaves the stream failed and the write then does nothing, so the final test reports that too.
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
  const Asset assets[] = {
      {"endscreen.bin", tidemark::tools::MakeEndScreenArt},
      {"pictures.bin", [] { return tidemark::tools::MakePicturePack(); }},
      {"soundtrack.mod", tidemark::tools::MakeSoundtrack},
      {"objects.bin", tidemark::tools::MakeObjectTable},
      {"font.bin", [] { return tidemark::tools::MakeGlyphFont(); }},
      {"text.bin", tidemark::tools::MakePageText},
  };
  // Assets are made and written one at a time in table order, so a failure at the third leaves the
  // first two already replaced on disk and the rest untouched.
  for (const Asset& a : assets) {
    std::vector<std::uint8_t> bytes;
    try {
      bytes = a.make();
    } catch (const std::exception& e) {
      // A generator refuses data that breaks the formats' rules; nothing is written then.
      std::fprintf(stderr, "make_data: %s: %s\n", a.file, e.what());
      return 1;
    }
    if (!WriteFile(dir + "/" + a.file, bytes)) {
      std::fprintf(stderr, "make_data: cannot write %s/%s\n", dir.c_str(), a.file);
      return 1;
    }
  }
  return 0;
}
