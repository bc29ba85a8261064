#!/usr/bin/env bash
# tidemark-mod against openmpt123 and xmp as whole processes, on the same module and the
# same output (a 44,100 Hz 16-bit stereo WAV of 120 s), with hyperfine: each side's median
# wall time over several runs, and the ratios. The module is data/soundtrack.mod unless one
# is named.
# usage: bench/whole_process.sh [BUILD_DIR] [MODULE] [RUNS]   (default build/release, the
#        soundtrack, 15)
# Needs hyperfine, openmpt123 and xmp (Debian packages of those names).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
module=$(realpath "${2:-$root/data/soundtrack.mod}")
runs=${3:-15}
for tool in hyperfine openmpt123 xmp; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 1; }
done
work=$(mktemp -d /tmp/tidemark-whole-process.XXXXXX)
trap 'rm -rf "$work"' EXIT
# openmpt123 --render writes its WAV beside the module: a copy of its own.
cp "$module" "$work/m.mod"
cd "$work"
mod=$build/modplayer/tidemark-mod
hyperfine -N --warmup 2 --runs "$runs" --export-json times.json \
  -n "tidemark-mod sb" "$mod m.mod --path sb --seconds 120 --wav t.wav" \
  -n "tidemark-mod gus" "$mod m.mod --path gus --seconds 120 --wav t.wav" \
  -n "openmpt123" "openmpt123 --quiet --force --render --samplerate 44100 --no-float --end-time 120 m.mod" \
  -n "xmp" "xmp --quiet -t 120 -f 44100 -o x.wav m.mod" >/dev/null
/usr/bin/python3 - times.json <<'EOF'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
med = {k: v["median"] for k, v in r.items()}
print("median wall time of %d runs, 120 s of 44,100 Hz 16-bit stereo:" % len(r["xmp"]["times"]))
for k, v in r.items():
    print("  %-17s %7.1f ms  (user %.1f, system %.1f)" % (k, v["median"] * 1e3, v["user"] * 1e3, v["system"] * 1e3))
for path in ("sb", "gus"):
    t = med["tidemark-mod " + path]
    print("  %s path: openmpt123 / tidemark-mod = %.2f (goal >= 2), xmp / tidemark-mod = %.2f (goal >= 1)"
          % (path, med["openmpt123"] / t, med["xmp"] / t))
EOF
