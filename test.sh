#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test: the release build,
# then the same suite under AddressSanitizer with UndefinedBehaviorSanitizer and under
# ThreadSanitizer, then the fuzz targets built with clang, run briefly over their seeds.
# Last, the web build (emscripten) against the native release build, under node and in
# headless Chromium; skipped, with the reason, where scripts/setup-web.sh cannot install
# what it needs. What each preset builds and runs is in CMakePresets.json.
# TIDEMARK_PRESETS="release" runs a subset.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --tests
for preset in ${TIDEMARK_PRESETS:-release asan tsan fuzz web}; do
  if [ "$preset" = web ]; then
    if ! missing="$(scripts/setup-web.sh)"; then
      echo "== web: skipped, the web build's tools could not be installed: $missing"
      continue
    fi
    # The native program the web build is compared with.
    cmake --preset release >/dev/null
    cmake --build --preset release --target tidemark
  fi
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
