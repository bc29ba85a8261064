#!/usr/bin/env bash
# Builds the intro (installing what is missing) and runs it in the current directory,
# where it keeps its cache files; options pass through. `./run.sh --install PREFIX`
# builds and installs instead: both programs, their manual pages, the desktop entry and
# its icon under PREFIX.
# --web first: builds the page instead and serves it on 127.0.0.1 (TIDEMARK_WEB_PORT,
# default 8753) until Ctrl+C; the other options become the page's query string.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ "${1:-}" = --web ]; then
  shift
  # cmake and ninja come with the native build's packages.
  "$here/scripts/setup.sh"
  if ! missing="$("$here/scripts/setup-web.sh")"; then
    echo "run.sh: the web build's tools could not be installed: $missing" >&2
    exit 1
  fi
  (
    cd "$here"
    cmake --preset web >/dev/null
    cmake --build --preset web --target tidemark tidemark_web_page
  ) >&2
  query=""
  while (($#)); do
    name="${1#--}"
    shift
    if (($#)) && [ "${1#--}" = "$1" ]; then
      name="$name=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$1")"
      shift
    fi
    query="$query${query:+&}$name"
  done
  port="${TIDEMARK_WEB_PORT:-8753}"
  echo "Open http://127.0.0.1:$port/index.html${query:+?$query} in a browser (Ctrl+C stops the server)."
  exec python3 -m http.server --bind 127.0.0.1 --directory "$here/build/web/runner" "$port"
fi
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
