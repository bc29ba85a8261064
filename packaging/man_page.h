// A manual page in roff from a program's --help text, so the two never disagree: the
// usage line becomes the synopsis, the text up to the first section the description, each
// option line (and, under a "Heading:" line, each entry indented by two) a tagged
// paragraph with its continuation lines.
#pragma once

#include <string>
#include <string_view>

namespace tidemark::packaging {

struct ManInfo {
  std::string name;     // "tidemark"
  std::string section;  // "6"
  std::string summary;  // for NAME: "name \- summary"
  std::string version;  // footer
  std::string manual;   // "Games"
  std::string extra;    // roff appended as it is (FILES, SEE ALSO)
};

std::string ManPage(std::string_view help, const ManInfo& info);

// Text for roff: backslashes and hyphens escaped, a leading dot or quote made harmless.
std::string RoffText(std::string_view text);

}  // namespace tidemark::packaging
