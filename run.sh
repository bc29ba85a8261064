#!/usr/bin/env bash
# Builds the intro (installing what is missing) and runs it in the current directory,
# where it keeps its cache files; options pass through. `./run.sh --install PREFIX`
# builds and installs instead: both programs, their manual pages, the desktop entry and
# its icon under PREFIX.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup.sh"
if [ "${1:-}" = "--install" ]; then
  if [ $# -ne 2 ]; then
    echo "usage: ./run.sh --install PREFIX" >&2
    exit 2
  fi
  prefix="$2"
  (
    cd "$here"
    cmake --preset release >/dev/null
    cmake --build --preset release --target tidemark tidemark-mod man_pages
    cmake --install build/release --prefix "$prefix"
  ) >&2
  exit 0
fi
(
  cd "$here"
  cmake --preset release >/dev/null
  cmake --build --preset release --target tidemark
) >&2
exec "$here/build/release/runner/tidemark" "$@"
