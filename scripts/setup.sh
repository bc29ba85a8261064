#!/usr/bin/env bash
# Installs the Debian packages the build and the intro need, only when missing; with
# --tests also what only the tests and the benchmark scripts run (a private X server, the
# install checks, an audio server, the players the whole-process benchmark compares with).
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libsoxr-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libopenmpt-dev libxmp-dev
  console-setup-linux
  libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
  libx11-dev libxtst-dev
  ffmpeg
)
if [ "${1:-}" = --tests ]; then
  packages+=(
    xvfb xauth x11-utils
    desktop-file-utils man-db groff-base
    pulseaudio pulseaudio-utils python3-numpy
    hyperfine openmpt123 xmp
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
echo "setup: installing ${missing[*]}" >&2
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
