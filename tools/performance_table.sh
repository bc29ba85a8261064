#!/usr/bin/env bash
# Measures the benchmarks' ratios and whole runs of the programs, and writes them as the
# README's performance table (between the "performance" markers).
# usage: tools/performance_table.sh [BUILD_DIR]   (default build/release; a release build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rows="$work/rows.md"

# The lines a benchmark program prints after Google Benchmark's own table: its ratios.
for bench in startup_bench colour_tables_bench pictures_bench part1_bench part3_bench \
             gus_player_bench sb_render_bench; do
  [ -x "$build/bench/$bench" ] || continue
  # Colours stripped; Google Benchmark's rows, rules and the forms note left out.
  "$build/bench/$bench" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' |
    grep -Ev '^(Benchmark |-{5,}|forms at level|[A-Za-z0-9_/:<>.-]+ +[0-9.]+ (ns|us|ms|s) )' |
    grep -v '^ *$' | sed "s/^ */| $bench | /; s/\$/ |/" >>"$rows" || true
done

# Whole processes: wall time against the machine time shown.
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
whole() {  # name, machine seconds, command...
  local name="$1" machine="$2"
  shift 2
  local start end
  start=$(date +%s.%N)
  (cd "$work" && "$@" >/dev/null 2>&1)
  end=$(date +%s.%N)
  local wall
  wall=$(seconds "$start" "$end")
  echo "| whole process | $name: ${wall} s, $(awk -v m="$machine" -v w="$wall" 'BEGIN { printf "%.0f", m / w }')x real time |" >>"$rows"
}
T="$build/runner/tidemark"
# One pass of the show is 31,405 ticks of 17,029 timer clocks (about 448 s).
whole "tidemark --headless (one pass, GUS)" 448 "$T" --headless --card gus
whole "tidemark --headless (one pass, SB stereo) --wav" 448 "$T" --headless --card sb-stereo --wav a.wav
if command -v ffmpeg >/dev/null; then
  # 9,000 ticks: the setup screen, parts 1 and 2 and part 3's start, about 128 s.
  whole "tidemark --headless --until 9000 --record a.mkv" 128 "$T" --headless --card gus --until 9000 --record a.mkv
  whole "tidemark --headless --until 9000 --record a.mp4" 128 "$T" --headless --card gus --until 9000 --record a.mp4
fi
if [ -x "$root/bench/headless_show.sh" ]; then
  "$root/bench/headless_show.sh" "$build" 2>/dev/null | grep -v '^$' | sed 's/^/| headless_show.sh | /; s/$/ |/' >>"$rows" || true
fi
if [ -x "$root/bench/whole_process.sh" ]; then
  "$root/bench/whole_process.sh" 2>/dev/null | grep -v '^$' | sed 's/^/| whole_process.sh | /; s/$/ |/' >>"$rows" || true
fi

table="$work/table.md"
{
  echo "<!-- performance: made by tools/performance_table.sh on $(nproc) cores; do not edit -->"
  echo "| measured by | figure |"
  echo "| --- | --- |"
  cat "$rows"
  echo "<!-- /performance -->"
} >"$table"
awk -v table="$table" '
  /^<!-- performance/ { while ((getline line < table) > 0) print line; skip = 1; next }
  /^<!-- \/performance -->/ { skip = 0; next }
  !skip { print }
' "$root/README.md" >"$work/README.md"
cp "$work/README.md" "$root/README.md"
