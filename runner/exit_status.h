// The process exit status of tidemark, as --help documents it.
#pragma once

#include <stdexcept>

namespace tidemark::runner {

enum ExitStatus : int {
  kExitNormal = 0,          // the program's normal exit path
  kExitStartUpFailure = 1,  // the program's own start-up failure message (its 4Ch code)
  kExitUsage = 2,           // a bad option, value, font or TIDEMARK_FORMS level
  kExitHostFailure = 3,     // the host could not do its part: files, display, directory
};

// A host-side failure of the runner's own; its text is the one line shown.
class HostFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tidemark::runner
