"""One window run's sound against the headless run of the same show (tests/window_audio.sh).

usage: window_audio_report.py REF.wav REC.raw REC_BYTES_AT_LAUNCH WIN.wav STDERR

REF.wav is the headless WAV; REC.raw what the server played (s16le stereo, 44,100 Hz);
REC_BYTES_AT_LAUNCH how much of it was there when tidemark was launched; WIN.wav the
window run's own --wav: frame k is what the device was handed at machine time
(its first callback) + k / 44,100 s, which the window's sound side keeps in step with the
clock. So:
  - the device's latency: where WIN's frame k is heard, against launch + k / 44,100 s;
  - a jump: the lag between WIN and REF along the run (the window's start-up takes real
    time, the headless one virtual time, so the lag itself is not the offset; a change of
    it is a jump of the music).
"""
import sys

import numpy as np


def read_wav(path):
    data = open(path, "rb").read()
    return np.frombuffer(data[44:], dtype="<i2").reshape(-1, 2)


def zero_runs(x, first, last, least):
    """(start, length) of runs of frames silent on both sides, of `least` frames or more."""
    silent = np.all(x[first:last] == 0, axis=1).astype(np.int8)
    edges = np.diff(np.concatenate(([0], silent, [0])))
    starts = np.nonzero(edges == 1)[0]
    ends = np.nonzero(edges == -1)[0]
    return [(first + s, e - s) for s, e in zip(starts, ends) if e - s >= least]


def best_lag(ref, rec, at, guess, span):
    """Where REF's frames from `at` (4,096 of them) lie in REC, searched around `guess`."""
    probe = ref[at:at + 4096, 0].astype(np.float64)
    if np.abs(probe).max() < 64:
        return None
    lo = max(0, guess - span)
    hi = min(len(rec), guess + span + 4096)
    seg = rec[lo:hi, 0].astype(np.float64)
    if len(seg) < 4096 * 2:
        return None
    n = 1 << int(np.ceil(np.log2(len(seg) + 4096)))
    corr = np.fft.irfft(np.fft.rfft(seg, n) * np.conj(np.fft.rfft(probe, n)), n)[: len(seg) - 4096]
    energy = np.sqrt(np.convolve(seg * seg, np.ones(4096), "valid")[: len(corr)]) + 1e-9
    score = corr / energy / (np.sqrt((probe * probe).sum()) + 1e-9)
    i = int(np.argmax(score))
    return lo + i, float(score[i])


def offsets_along(a, b, base, a_first, a_last, expect):
    """Lag of `a`'s music in `b` (ms) at several times after `a_first`, tracking it."""
    found_lags = []
    guess_lag = expect
    for seconds in (0.5, 1, 2, 5, 10, 20, 30, 45, 60, 90, 110, 150, 200):
        at = a_first + int(seconds * 44_100)
        if at + 4096 >= a_last:
            break
        span = 44_100 if not found_lags else 4_410
        found = best_lag(a, b, at, base + at + guess_lag, span)
        if found and found[1] > 0.95:
            guess_lag = found[0] - base - at
            found_lags.append((seconds, guess_lag / 44.1))
    return found_lags


def show(title, lags):
    if not lags:
        print("  %s: could not be aligned" % title)
        return
    values = [v for _, v in lags]
    print("  %s (ms), by time after the music's start:" % title)
    print("   " + "  ".join("%gs:%+.1f" % (s, v) for s, v in lags))
    print("   spread %.1f ms" % (max(values) - min(values)))


def main():
    ref = read_wav(sys.argv[1])
    rec = np.frombuffer(open(sys.argv[2], "rb").read(), dtype="<i2")
    rec = rec[: len(rec) // 2 * 2].reshape(-1, 2)
    at_launch = int(sys.argv[3]) // 4
    win = read_wav(sys.argv[4])
    stderr = open(sys.argv[5]).read().strip()

    loud = lambda x: np.nonzero(np.any(x != 0, axis=1))[0]
    loud_ref, loud_rec, loud_win = loud(ref), loud(rec), loud(win)
    if len(loud_rec) == 0 or len(loud_win) == 0:
        print("  nothing was heard", "; tidemark: " + stderr if stderr else "")
        return
    rec_first, rec_last = int(loud_rec[0]), int(loud_rec[-1])
    win_first, win_last = int(loud_win[0]), int(loud_win[-1])

    latency = offsets_along(win, rec, at_launch, win_first, win_last, 0)
    show("device latency: the window's frames heard after their machine time", latency)
    jumps = offsets_along(ref, win, 0, int(loud_ref[0]), int(loud_ref[-1]), win_first - int(loud_ref[0]))
    show("the window's music against the headless run (a change is a jump)", jumps)

    # Runs of zeros the listener got that the headless run does not have.
    lag = int(round(np.median([v for _, v in latency]) * 44.1)) if latency else 0
    shift = int(round(np.median([v for _, v in jumps]) * 44.1)) if jumps else 0
    lacking = []
    for start, length in zero_runs(rec, rec_first, rec_last, 4):
        r = start - at_launch - lag - shift
        lo, hi = max(0, r - 90), min(len(ref), r + length + 90)
        in_ref = zero_runs(ref, lo, hi, max(1, length // 2)) if hi > lo else []
        if not in_ref:
            lacking.append((start, length))
    print("  music heard %.1f s; zero runs (>= 4 frames) the headless WAV lacks: %d"
          % ((rec_last - rec_first) / 44_100, len(lacking)))
    for start, length in lacking[:10]:
        print("    at %.3f s, %.2f ms" % ((start - rec_first) / 44_100, length / 44.1))
    print("  tidemark: " + (stderr if stderr else "(nothing on standard error)"))


main()
