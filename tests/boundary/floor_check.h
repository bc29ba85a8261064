// The floor rule of the source tree (tests/boundary/floors.txt): which folder may include
// and link which. Each check returns its offences as lines a reader can follow to the
// file, so a failing test says where the rule was broken.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidemark::boundary {

struct FloorPlan {
  // Folders by floor, lowest first.
  std::vector<std::vector<std::string>> floors;
  // Folders (with everything under them) that see the guarded tree only through the
  // interface headers.
  std::vector<std::string> program;
  std::string guarded;
  std::vector<std::string> interface;
  // Folders the include check does not read.
  std::vector<std::string> outside;

  struct Place {
    std::string folder;  // the listed folder a path belongs to
    std::size_t floor;
  };
  // The nearest listed folder at or above `folder` (a path relative to the root).
  std::optional<Place> PlaceOf(std::string_view folder) const;
};

struct ParsedPlan {
  FloorPlan plan;
  std::vector<std::string> errors;  // "line N: ..."
};
ParsedPlan ParseFloors(std::string_view text);

// Every .h, .cpp, .cc and .hpp file under `root` (outside folders left out), each include
// of a folder of the tree checked against the plan: "FILE:LINE: PROBLEM".
std::vector<std::string> CheckIncludes(const std::filesystem::path& root, const FloorPlan& plan);

// One target of the build and the targets it links, as the build writes them
// (target, tab, its folder relative to the root, tab, the linked targets separated by ';').
struct Link {
  std::string target;
  std::string folder;
  std::vector<std::string> links;
};
std::vector<Link> ParseLinks(std::string_view text);

// Every circle among the targets ("circle: a -> b -> a"), and every link from a target
// to one of a higher floor or of another folder on the same floor.
std::vector<std::string> CheckLinks(const std::vector<Link>& links, const FloorPlan& plan);

}  // namespace tidemark::boundary
