#!/usr/bin/env bash
# Runs each fuzz target to at least 10^6 executions, one core a target, the targets side by
# side, and prints what each did: executions, coverage (edges and features), corpus,
# inputs a second and crashes.
#
#   tests/fuzz/run_long.sh [TARGET...]        every target unless some are named
#
# TIDEMARK_FUZZ_RUNS   executions a target (1000000)
# TIDEMARK_FUZZ_JOBS   targets running at once (5)
# TIDEMARK_FUZZ_BUILD  the fuzz build directory (build/fuzz, built here first)
#
# Each target keeps its corpus between runs under BUILD/tests/fuzz/long/TARGET/corpus. A
# crash ends that target: libFuzzer saves the input as BUILD/tests/fuzz/long/TARGET/crash-*
# and the script ends with status 1 after the table. Once mended, keep the input as
# tests/fuzz/crashes/TARGET/WHAT-IT-BROKE: ctest's fuzz preset replays every file there.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${TIDEMARK_FUZZ_RUNS:-1000000}
jobs=${TIDEMARK_FUZZ_JOBS:-5}
build=${TIDEMARK_FUZZ_BUILD:-build/fuzz}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(module_fuzz environment_fuzz cache_fuzz object_fuzz picture_fuzz)

# The longest input each target tries. The module target tries any length up to its limit
# from the start (-len_control=0): growing it a few bytes at a time, as libFuzzer does by
# default, never got past its largest seed.
options() {
  case $1 in
    module_fuzz) echo "-max_len=16384 -len_control=0" ;;
    environment_fuzz) echo "-max_len=4096" ;;
    cache_fuzz) echo "-max_len=512" ;;
    object_fuzz) echo "-max_len=4000" ;;
    picture_fuzz) echo "-max_len=16000" ;;
    *) echo "run_long.sh: no fuzz target $1" >&2; return 1 ;;
  esac
}
for t in "${targets[@]}"; do options "$t" >/dev/null; done

if [ -z "${TIDEMARK_FUZZ_BUILD:-}" ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
fi
dir=$build/tests/fuzz

run_one() {
  local t=$1 work=$dir/long/$1
  mkdir -p "$work/corpus"
  rm -f "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*
  # shellcheck disable=SC2046
  "$dir/$t" -runs="$runs" $(options "$t") -print_final_stats=1 -artifact_prefix="$work/" \
    "$work/corpus" "$dir/seeds/$t" >"$work/log" 2>&1 || true
}

running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  echo "$t: started"
  run_one "$t" &
  running=$((running + 1))
done
wait

status=0
printf '%-18s %12s %7s %8s %14s %8s %s\n' target executions edges features corpus exec/s crashes
for t in "${targets[@]}"; do
  work=$dir/long/$t
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$work/log" | tail -1)
  edges=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corpus=$(sed -n 's/.* corp: \([^ ]*\).*/\1/p' <<<"$last")
  speed=$(sed -n 's/.* exec\/s: \([0-9]*\).*/\1/p' <<<"$last")
  crashes=$(find "$work" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'leak-*' \
            -o -maxdepth 1 -name 'timeout-*' -o -maxdepth 1 -name 'oom-*' | wc -l)
  printf '%-18s %12s %7s %8s %14s %8s %s\n' "$t" "${executed:-?}" "${edges:-?}" \
    "${features:-?}" "${corpus:-?}" "${speed:-?}" "$crashes"
  if [ "$crashes" -gt 0 ] || [ "${executed:-0}" -lt "$runs" ]; then
    status=1
    echo "  $t: see $work/log" >&2
  fi
done
exit $status
