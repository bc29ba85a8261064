#!/usr/bin/env bash
# Installs what the web build and its tests need, only when missing: Debian's emscripten,
# node and Chromium, and playwright-core from npm (tests/web). Exits non-zero, naming what
# is missing, when they cannot be installed, so ./test.sh can skip the web tests.
set -uo pipefail
cd "$(dirname "$0")/.."

packages=(emscripten nodejs chromium)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
if ((${#missing[@]})); then
  echo "setup-web: installing ${missing[*]}" >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2 &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >&2
fi
# Debian's nodejs comes without npm (other builds of node bring their own).
if ! command -v npm >/dev/null; then
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm >&2
fi
for tool in emcc node npm chromium; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 1; }
done
if [ ! -f tests/web/node_modules/playwright-core/package.json ]; then
  echo "setup-web: installing playwright-core" >&2
  (cd tests/web && npm ci --no-audit --no-fund >&2) || { echo "playwright-core could not be installed"; exit 1; }
fi
