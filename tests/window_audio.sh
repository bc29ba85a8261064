#!/usr/bin/env bash
# The window's sound as a listener gets it, checked by hand (not part of ./test.sh: a
# loaded machine can starve a real-time audio run, so it cannot be a reliable CI test).
# Under a private X server and a private PulseAudio whose null sink's monitor is recorded
# with parec, it runs the show in the window on each card, several times, and for each run
# reports against a headless run of the same show:
#   - runs of exact zeros in what the server played after the music started that the
#     headless WAV lacks (the clicks of a stream that ran dry), and tidemark's own count
#     of underruns;
#   - the device's latency: when the window's own --wav frames (the sound of machine time T,
#     which the window keeps in step with the clock) are heard, against T after the
#     program's launch (the process start, a few ms, is counted in): the music's offset
#     from the picture;
#   - the window's music against the headless run's along the run: a start that jumps, or
#     a stream that slips, shows as a change.
# usage: tests/window_audio.sh [BUILD_DIR] [SECONDS] [RUNS]   (default build/release, 120, 3)
# Needs Xvfb, pulseaudio, pulseaudio-utils (parec) and python3-numpy (scripts/setup.sh --tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
seconds=${2:-120}
runs=${3:-3}
display=:51
work=$(mktemp -d /tmp/tidemark-window-audio.XXXXXX)
export PULSE_RUNTIME_PATH=$work/pulse
mkdir -p "$PULSE_RUNTIME_PATH"

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  PULSE_RUNTIME_PATH=$work/pulse pulseaudio --kill 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
sleep 0.5
# A display already in use would mix this run with another one's windows.
kill -0 "${pids[0]}" 2>/dev/null || { echo "window_audio: display $display is in use" >&2; exit 1; }
HOME=$work pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
  --load="module-null-sink sink_name=tm rate=44100" --load=module-native-protocol-unix \
  --log-target=file:"$work/pulse.log"
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
sleep 0.5

# The show's timeline starts after the setup and the tables (about a second): a little
# more than the seconds asked, in ticks of 70.086 a second.
until_tick=$(( (seconds + 3) * 70 ))
for card in gus sb-stereo; do
  ref=$work/ref-$card
  mkdir -p "$ref"
  (cd "$ref" && "$build/runner/tidemark" --headless --card "$card" --until "$until_tick" \
      --wav ref.wav >/dev/null)
  for run in $(seq "$runs"); do
    dir=$work/$card-$run
    mkdir -p "$dir"
    cp "$ref"/C "$ref"/B "$ref"/1 "$ref"/2 "$dir"/ 2>/dev/null || true
    parec --device=tm.monitor --format=s16le --rate=44100 --channels=2 --latency-msec=10 \
      >"$dir/rec.raw" &
    rec=$!
    sleep 0.5
    rec_bytes_at_launch=$(stat -c %s "$dir/rec.raw")
    (cd "$dir" && DISPLAY=$display SDL_AUDIODRIVER=pulseaudio \
       "$build/runner/tidemark" --card "$card" --until "$until_tick" --wav win.wav \
       >/dev/null 2>stderr.txt) || echo "tidemark exited with $?" >>"$dir/stderr.txt"
    sleep 0.5
    kill "$rec"; wait "$rec" 2>/dev/null || true
    echo "== $card run $run"
    /usr/bin/python3 "$root/tests/support/window_audio_report.py" "$ref/ref.wav" "$dir/rec.raw" \
      "$rec_bytes_at_launch" "$dir/win.wav" "$dir/stderr.txt"
  done
done
echo "(files in $work)"
