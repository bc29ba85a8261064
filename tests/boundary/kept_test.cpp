// The kept oddities of the original: every "Kept:" tag in the source lies in a file that
// DESIGN.md's table lists, and every file the table lists carries a tag, so the table and
// the code cannot drift apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::filesystem::path kSource = TIDEMARK_SOURCE_DIR;

// The files of the "Kept behaviour" table: the first cell of each row, up to a blank.
std::set<std::string> ListedFiles() {
  std::ifstream in(kSource / "DESIGN.md");
  std::set<std::string> files;
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("## ")) inSection = line == "## Kept behaviour";
    if (!inSection || !line.starts_with("| ") || line.starts_with("| File") ||
        line.starts_with("| ---")) {
      continue;
    }
    const std::string cell = line.substr(2, line.find(" |", 2) - 2);
    files.insert(cell.substr(0, cell.find(' ')));
  }
  return files;
}

// Source files with a tag, and how many tags each has.
std::map<std::string, int> TaggedFiles() {
  std::map<std::string, int> files;
  for (auto it = std::filesystem::recursive_directory_iterator(kSource);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().lexically_relative(kSource).generic_string();
    if (it->is_directory()) {
      if (name.starts_with('.') || name == "build" || name == "tests") {
        it.disable_recursion_pending();
      }
      continue;
    }
    const auto ext = it->path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    std::ifstream in(it->path());
    for (std::string line; std::getline(in, line);) {
      if (line.find("// Kept:") != std::string::npos) ++files[name];
    }
  }
  return files;
}

TEST(KeptBehaviour, EveryTagIsListedInTheDesignAndEveryListedFileIsTagged) {
  const std::set<std::string> listed = ListedFiles();
  const std::map<std::string, int> tagged = TaggedFiles();
  EXPECT_GE(listed.size(), 5u) << "the table of DESIGN.md's \"Kept behaviour\" was not found";
  for (const auto& [file, count] : tagged) {
    EXPECT_TRUE(listed.contains(file))
        << file << " has " << count << " Kept: tag(s) that DESIGN.md's table does not list";
  }
  for (const auto& file : listed) {
    EXPECT_TRUE(tagged.contains(file)) << "DESIGN.md lists " << file << ", which has no Kept: tag";
  }
}

}  // namespace
