// The benchmarks of hot loops run at the program's level: TIDEMARK_FORMS lowers it as it
// does for tidemark, so one machine measures each level.
#pragma once

#include <cstdio>

#include "forms/forms.h"

namespace tidemark::bench {

// False, after saying why, when the switch's value names no level.
inline bool ApplyFormsSwitch() {
  const forms::Setting s = forms::ApplySwitch();
  if (!s.error.empty()) {
    std::fprintf(stderr, "%s\n", s.error.c_str());
    return false;
  }
  if (!s.note.empty()) std::fprintf(stderr, "%s\n", s.note.c_str());
  std::printf("forms at level %s\n", std::string(forms::NameOf(forms::ChosenLevel())).c_str());
  return true;
}

}  // namespace tidemark::bench
