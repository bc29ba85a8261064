#!/usr/bin/env bash
# Builds the intro (installing what is missing) and runs it in the current directory,
# where it keeps its cache files; options pass through.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup.sh"
(
  cd "$here"
  cmake --preset release >/dev/null
  cmake --build --preset release --target tidemark
) >&2
exec "$here/build/release/runner/tidemark" "$@"
