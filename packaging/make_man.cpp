// make_man DIR: writes tidemark.6 and tidemark-mod.1 into DIR from the programs' --help.
#include <cstdio>
#include <fstream>
#include <string>

#include "modplayer/mod_options.h"
#include "packaging/man_page.h"
#include "runner/options.h"

// Exit status 2 means a wrong argument count, 1 a page that could not be written. DIR has to
// exist, since opening a file for output creates no directories.
int main(int argc, char** argv) {
  using tidemark::packaging::ManInfo;
  using tidemark::packaging::ManPage;
  if (argc != 2) {
    std::fputs("usage: make_man DIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  const std::string version = "tidemark " TIDEMARK_VERSION;
  // ManPage appends `extra` without passing it through RoffText, so hyphens and other roff escapes
  // have to be written by hand here.
  const ManInfo intro{
      .name = "tidemark",
      .section = "6",
      .summary = "the TIDEMARK III invitation intro by VELMORA, on an emulated PC",
      .version = version,
      .manual = "Games",
      .extra = ".SH FILES\n"
               ".TP\n.B 1, 2, B, C\n"
               "the cache files, in the current directory, the \\-\\-cache\\-dir or "
               "$XDG_CACHE_HOME/tidemark; deleting them brings back a cold start\n"
               ".SH SEE ALSO\n.BR tidemark\\-mod (1),\n.BR ffmpeg (1)\n"};
  const ManInfo mod{.name = "tidemark-mod",
                    .section = "1",
                    .summary = "a tracker module through the intro's GUS or SB player",
                    .version = version,
                    .manual = "User Commands",
                    .extra = ".SH SEE ALSO\n.BR tidemark (6)\n"};
  // Both pages are complete strings before the first file is opened. A failure on the second still
  // leaves the first on disk.
  for (const auto& [file, text] :
       {std::pair{dir + "/tidemark.6", ManPage(tidemark::runner::HelpText(), intro)},
        std::pair{dir + "/tidemark-mod.1", ManPage(tidemark::modplayer::ModUsage(), mod)}}) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // A failed open leaves the stream in its fail state, so this one test covers open, write and
    // flush. Left to the destructor, a late write error would go unnoticed.
    if (!out.flush()) {
      std::fprintf(stderr, "make_man: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
