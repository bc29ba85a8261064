#!/usr/bin/env bash
# Makes the README's screenshots (docs/*.png) and the desktop icon (packaging/tidemark.png)
# from headless shots of the show: the setup screen as confirmed, and one frame of each
# part, doubled with nearest neighbour; the icon is the wave logo of part 2's first page.
# usage: tools/make_pictures.sh [BUILD_DIR]   (default build/release; needs ffmpeg)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$build/runner/tidemark" --headless --card gus --until 3700 \
  --shot setup:setup.png --shot 700:part1.png --shot 1500:part2.png --shot 3600:part3.png \
  >/dev/null)
# No encoder name or time in the files: the same show, the same bytes.
png() { ffmpeg -v error -y -i "$1" -vf "$2" -map_metadata -1 -fflags +bitexact "$3"; }
png "$work/setup.png" "null" "$root/docs/setup.png"
for part in part1 part2 part3; do
  png "$work/$part.png" "scale=640:400:flags=neighbor" "$root/docs/$part.png"
done
png "$work/part2.png" "crop=128:128:6:24,scale=256:256:flags=neighbor" "$root/packaging/tidemark.png"
