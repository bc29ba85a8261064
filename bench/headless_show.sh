#!/usr/bin/env bash
# The headless show as whole processes, with hyperfine: `tidemark --headless --card CARD
# --until 9000 --wav out.wav` on both cards (the show to part 3's start, about 129 s of
# machine time), each side's median wall time and how many times real time that is (the
# machine time is the WAV's own length). For comparison the same runs without --wav, the
# silent card, and the start-up alone (--until 1). The cache files the show writes in its
# working directory are made by a first run, as a user's second run finds them.
# usage: bench/headless_show.sh [BUILD_DIR] [RUNS]   (default build/release, 20)
# CPUS=2-14 pins the runs to those processors (taskset), away from other work.
# Needs hyperfine (Debian package of that name).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-20}
command -v hyperfine >/dev/null || { echo "bench: hyperfine is not installed" >&2; exit 1; }
tidemark=$build/runner/tidemark
[ -x "$tidemark" ] || { echo "bench: no $tidemark" >&2; exit 1; }
work=$(mktemp -d /tmp/tidemark-headless-show.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")
# The machine time of each card's run, from its WAV (44,100 Hz 16-bit stereo).
for card in sb-stereo gus; do
  "$tidemark" --headless --card "$card" --until 9000 --wav "$card.wav" >/dev/null
done
show="$tidemark --headless --until 9000"
"${pin[@]}" hyperfine -N --warmup 2 --runs "$runs" --export-json times.json \
  -n "sb-stereo --wav" "$show --card sb-stereo --wav out.wav" \
  -n "gus --wav" "$show --card gus --wav out.wav" \
  -n "sb-stereo" "$show --card sb-stereo" \
  -n "gus" "$show --card gus" \
  -n "silent" "$show --card silent" \
  -n "start-up (--until 1)" "$tidemark --headless --card gus --until 1" >/dev/null
/usr/bin/python3 - times.json sb-stereo.wav gus.wav <<'EOF'
import json, os, struct, sys
r = json.load(open(sys.argv[1]))["results"]
def seconds(path):
    with open(path, "rb") as f:
        head = f.read(44)
    rate, = struct.unpack_from("<I", head, 24)
    align, = struct.unpack_from("<H", head, 32)
    return (os.path.getsize(path) - 44) / align / rate
machine = {"sb-stereo": seconds(sys.argv[2]), "gus": seconds(sys.argv[3])}
print("tidemark --headless --until 9000, median wall time of %d runs (machine time %.1f s):"
      % (len(r[0]["times"]), machine["gus"]))
for x in r:
    name = x["command"]
    line = "  %-21s %7.1f ms  (user %.1f, system %.1f)" % (
        name, x["median"] * 1e3, x["user"] * 1e3, x["system"] * 1e3)
    card = name.split()[0]
    if card in machine and "--wav" in name:
        line += "  %5.0fx real time (goal >= 1000)" % (machine[card] / x["median"])
    print(line)
EOF
