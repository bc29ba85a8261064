#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test: the release build,
# then the same suite under AddressSanitizer with UndefinedBehaviorSanitizer and under
# ThreadSanitizer, then the fuzz targets built with clang, run briefly over their seeds.
# What each preset builds and runs is in CMakePresets.json.
# TIDEMARK_PRESETS="release" runs a subset.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
for preset in ${TIDEMARK_PRESETS:-release asan tsan fuzz}; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
