#!/usr/bin/env bash
# Builds the intro (installing what is missing) and runs it; options pass through.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tidemark >&2
exec build/release/runner/tidemark "$@"
