/*
 * Holds a source tree to a layered plan, in which folders sit on numbered floors and may depend on
 * lower floors but not on higher ones or on other folders of their own floor. The plan text is
 * parsed first. One check then applies it to the include lines of the source files, the other to
 * the link lists of the build targets. Both settle a folder's floor through the same lookup, and
 * both return their findings as lines of text, empty when nothing offends.
 */
#include "tests/boundary/floor_check.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace tidemark::boundary {
namespace {

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Whether `path` is `folder` or lies under it.
bool Within(std::string_view path, std::string_view folder) {
  // The slash test keeps names that merely share a beginning apart: "setup/x" lies within "setup",
  // "setup2" does not.
  return path == folder ||
         (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

bool WithinAny(std::string_view path, const std::vector<std::string>& folders) {
  return std::any_of(folders.begin(), folders.end(),
                     [&](const std::string& f) { return Within(path, f); });
}

std::string FolderOf(std::string_view path) {
  // "a/b.h" gives "a"; a name without a slash gives the empty string, which stands for the root.
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string Join(const std::vector<std::string>& words, std::string_view between) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : std::string(between)) + w;
  return out;
}

// What is wrong with a file in `from` including `header`, if anything.
std::optional<std::string> IncludeProblem(const FloorPlan& plan, const std::string& from,
                                          const FloorPlan::Place& at, const std::string& header,
                                          bool quoted) {
  // A bare name is a header beside the including file.
  if (header.find('/') == std::string::npos) return std::nullopt;
  const std::string folder = FolderOf(header);
  // Tested before the floors, since a guarded folder on a lower floor would otherwise pass. A
  // header listed in the interface gets past this test but must still satisfy the floor rules
  // below.
  if (WithinAny(from, plan.program) && !plan.guarded.empty() && Within(folder, plan.guarded) &&
      std::find(plan.interface.begin(), plan.interface.end(), header) == plan.interface.end()) {
    return "program code includes " + header + "; it sees " + plan.guarded + "/ only through " +
           Join(plan.interface, ", ");
  }
  // The header's folder is looked up as written, so a name with a slash is taken as relative to
  // the root, not to the including file.
  const auto to = plan.PlaceOf(folder);
  if (!to) {
    // An angle include outside the tree is a system or package header.
    if (!quoted) return std::nullopt;
    return "includes " + header + ", which lies on no floor";
  }
  // Compares the listed folders, not the actual ones: subfolders without an entry of their own
  // share their parent's place and may include each other.
  if (to->folder == at.folder) return std::nullopt;
  if (to->floor > at.floor) {
    return "includes " + header + " from a higher floor (" + to->folder + " above " + at.folder +
           ")";
  }
  if (to->floor == at.floor) {
    return "includes " + header + " from " + to->folder + ", a folder on its own floor";
  }
  return std::nullopt;
}

struct Include {
  std::string header;
  bool quoted;
};

// The header a line includes: `#include "..."` or `#include <...>`, blanks allowed around
// the '#'.
std::optional<Include> IncludeOf(std::string_view line) {
  auto skip = [&] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skip();
  if (!line.starts_with('#')) return std::nullopt;
  line.remove_prefix(1);
  skip();
  if (!line.starts_with("include")) return std::nullopt;
  line.remove_prefix(7);
  skip();
  // Also turns away longer directive names: after "include" is cut from "#include_next <x>", the
  // next character is '_'.
  if (line.empty() || (line.front() != '"' && line.front() != '<')) return std::nullopt;
  const char close = line.front() == '"' ? '"' : '>';
  // The search starts at 1 because an opening quote would otherwise match itself. Whatever follows
  // the closing mark is ignored.
  const auto end = line.find(close, 1);
  if (end == std::string_view::npos) return std::nullopt;
  return Include{std::string(line.substr(1, end - 1)), close == '"'};
}

}  // namespace

std::optional<FloorPlan::Place> FloorPlan::PlaceOf(std::string_view folder) const {
  std::optional<Place> best;
  for (std::size_t f = 0; f < floors.size(); ++f) {
    for (const auto& listed : floors[f]) {
      // The longest listed folder wins. With "a" on floor 0 and "a/b" on floor 1, "a/b/c" belongs
      // to "a/b" on floor 1 and "a/d" to "a" on floor 0. For equal lengths the lower floor stays,
      // as the comparison is strict.
      if (Within(folder, listed) && (!best || listed.size() > best->folder.size())) {
        best = Place{listed, f};
      }
    }
  }
  return best;
}

// A line without a colon is one floor, the first being the lowest; a line with a colon is a rule,
// and a repeated rule replaces the earlier one. Errors are collected and reading goes on, so the
// plan is filled in even when errors are returned.
ParsedPlan ParseFloors(std::string_view text) {
  ParsedPlan parsed;
  FloorPlan& plan = parsed.plan;
  std::set<std::string> listed;
  std::istringstream in{std::string(text)};
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const auto colon = line.find(':');
    if (colon == std::string::npos) {
      auto folders = Words(line);
      if (folders.empty()) continue;
      for (const auto& f : folders) {
        // A folder listed twice is reported but stays in the plan.
        if (!listed.insert(f).second) parsed.errors.push_back(where + f + " is listed twice");
      }
      plan.floors.push_back(std::move(folders));
      continue;
    }
    const auto key = Words(line.substr(0, colon));
    auto values = Words(line.substr(colon + 1));
    // A key of no words or several becomes the empty name, which matches no rule and ends in the
    // error branch, as does "guarded" with other than one value.
    const std::string name = key.size() == 1 ? key[0] : "";
    if (name == "program") {
      plan.program = std::move(values);
    } else if (name == "guarded" && values.size() == 1) {
      plan.guarded = values[0];
    } else if (name == "interface") {
      plan.interface = std::move(values);
    } else if (name == "outside") {
      plan.outside = std::move(values);
    } else {
      parsed.errors.push_back(where + "not a floor nor a rule: " + line);
    }
  }
  // A program folder is listed, or lies under a listed folder, or holds listed folders.
  for (const auto& p : plan.program) {
    // Waits until all lines are read, because a "program" line may stand above the floors. If
    // "a/b" is listed, the program folder "a" has no place itself but passes, since "a/b" lies
    // within it.
    if (!plan.PlaceOf(p) &&
        std::none_of(listed.begin(), listed.end(), [&](const auto& f) { return Within(f, p); })) {
      parsed.errors.push_back("program folder " + p + " lies on no floor");
    }
  }
  if (plan.floors.empty()) parsed.errors.push_back("no floors");
  return parsed;
}

std::vector<std::string> CheckIncludes(const std::filesystem::path& root, const FloorPlan& plan) {
  std::vector<std::string> offences;
  std::vector<std::string> files;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    // Relative with forward slashes, the form in which the plan's folders are compared.
    const std::string name = it->path().lexically_relative(root).generic_string();
    if (it->is_directory()) {
      if (it->path().filename().string().starts_with('.') || WithinAny(name, plan.outside)) {
        // Must happen while the iterator still stands on the directory; the next increment would
        // descend into it.
        it.disable_recursion_pending();
      }
      continue;
    }
    const auto ext = it->path().extension();
    if (ext == ".h" || ext == ".cpp" || ext == ".cc" || ext == ".hpp") files.push_back(name);
  }
  // Directory iteration has no specified order; sorting makes the report repeatable.
  std::sort(files.begin(), files.end());
  for (const auto& name : files) {
    const std::string folder = FolderOf(name);
    const auto at = plan.PlaceOf(folder);
    if (!at) {
      offences.push_back(name + ": its folder " + (folder.empty() ? "(the root)" : folder) +
                         " lies on no floor");
      continue;
    }
    std::ifstream in(root / name);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      const auto include = IncludeOf(line);
      if (!include) continue;
      if (auto problem = IncludeProblem(plan, folder, *at, include->header, include->quoted)) {
        offences.push_back(name + ":" + std::to_string(number) + ": " + *problem);
      }
    }
  }
  return offences;
}

// Each line holds target, folder and a semicolon-separated link list, parted by tabs. Lines with
// fewer than two tabs are skipped, and empty list entries dropped: "a;;b" gives a and b.
std::vector<Link> ParseLinks(std::string_view text) {
  std::vector<Link> links;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    const auto tab1 = line.find('\t');
    const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) continue;
    Link link{line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1), {}};
    std::istringstream deps(line.substr(tab2 + 1));
    for (std::string d; std::getline(deps, d, ';');) {
      if (!d.empty()) link.links.push_back(d);
    }
    links.push_back(std::move(link));
  }
  return links;
}

std::vector<std::string> CheckLinks(const std::vector<Link>& links, const FloorPlan& plan) {
  std::vector<std::string> offences;
  std::map<std::string, const Link*> byName;
  // The pointers refer into `links`, which must stay unchanged meanwhile. If a target name
  // repeats, the last entry is the one found here.
  for (const auto& l : links) byName[l.target] = &l;

  // Circles: a depth-first walk over the targets the build defines.
  std::map<std::string, int> state;  // 1 on the walk's path, 2 done
  std::vector<std::string> path;
  std::set<std::string> seen;
  // The lambda receives itself as `self` in order to recurse. Callers pass only names present in
  // `byName`, which `at` relies on.
  auto walk = [&](auto& self, const std::string& target) -> void {
    state[target] = 1;
    path.push_back(target);
    for (const auto& next : byName.at(target)->links) {
      if (!byName.contains(next)) continue;
      if (state[next] == 1) {
        // State 1 means `next` is on the path, so the circle runs from there to the end. With the
        // path a, b, c and a link from c to b, the text is "b -> c -> b".
        std::vector<std::string> circle(std::find(path.begin(), path.end(), next), path.end());
        circle.push_back(next);
        const std::string text = "circle: " + Join(circle, " -> ");
        // A target that names the same link twice closes the same circle twice; it is reported
        // once.
        if (seen.insert(text).second) offences.push_back(text);
      } else if (state[next] == 0) {
        self(self, next);
      }
    }
    path.pop_back();
    state[target] = 2;
  };
  for (const auto& [name, link] : byName) {
    if (state[name] == 0) walk(walk, name);
  }

  for (const auto& l : links) {
    const auto from = plan.PlaceOf(l.folder);
    if (!from) {
      offences.push_back(l.target + " (" + l.folder + "): its folder lies on no floor");
      continue;
    }
    for (const auto& next : l.links) {
      const auto it = byName.find(next);
      if (it == byName.end()) continue;  // a package's target
      const auto to = plan.PlaceOf(it->second->folder);
      // A linked target without a place is passed over here, as its own entry in `links` reports
      // it.
      if (!to || to->folder == from->folder || to->floor < from->floor) continue;
      offences.push_back(l.target + " (" + from->folder + ") links " + next + " (" + to->folder +
                         (to->floor > from->floor ? "), a higher floor" : "), on its own floor"));
    }
  }
  return offences;
}

}  // namespace tidemark::boundary
