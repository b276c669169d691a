"""TWelchAnalysis against scipy.signal.welch on random signals.

Usage: welch_check.py PATH_TO_welch_probe
Exit 0 when every case agrees within single-precision tolerance, 1 when one
does not, 77 (skipped) when numpy or scipy is missing.
"""
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
    from scipy import signal
except ImportError as e:  # pragma: no cover - the skip path
    print(f"SKIP: numpy/scipy not available for {sys.executable} ({e})")
    sys.exit(77)

WINDOWS = ["rectangular", "hanning", "hamming", "flattop", "bartlett", "blackman", "exponent"]
AVERAGING = ["mean", "exponential", "peak", "min"]
SCALING = ["amplitude", "rms", "power", "density"]


def window(code, n):
    """The periodic weights of the package's windows, rounded to float32 as applied."""
    i = np.arange(n, dtype=np.float64)
    phi = 2 * np.pi * i / n
    w = {
        0: np.ones(n),
        1: 0.5 * (1 - np.cos(phi)),
        2: 0.54 - 0.46 * np.cos(phi),
        3: 0.2810639 - 0.5208972 * np.cos(phi) + 0.1980399 * np.cos(2 * phi),
        4: 1 - np.abs((2 * i - n) / n),
        5: 0.42 - 0.5 * np.cos(phi) + 0.08 * np.cos(2 * phi),
        6: np.exp(i * np.log(0.01) / (n - 1)),
    }[code]
    return w.astype(np.float32).astype(np.float64)


def reference(x, rate, seg, step, win, averaging, scaling, detrend, decay):
    w = window(win, seg)
    kw = dict(fs=rate, window=w, nperseg=seg, noverlap=seg - step,
              detrend="constant" if detrend else False)
    if averaging == 0:
        # The mean is scipy's own Welch estimate.
        _, ms = signal.welch(x, scaling="spectrum", average="mean", **kw)
        _, psd = signal.welch(x, scaling="density", average="mean", **kw)
    else:
        _, _, sxx = signal.spectrogram(x, scaling="spectrum", mode="psd", **kw)
        if averaging == 1:
            ms = sxx[:, 0].copy()
            for j in range(1, sxx.shape[1]):
                ms += (sxx[:, j] - ms) / decay
        elif averaging == 2:
            ms = sxx.max(axis=1)
        else:
            ms = sxx.min(axis=1)
        enbw_hz = rate * np.sum(w ** 2) / np.sum(w) ** 2
        psd = ms / enbw_hz
    # One-sided: the lines at 0 Hz and at half the rate (the last, segments
    # being even) hold one real term, whose mean square is its amplitude's
    # square; the others hold half of it.
    k = np.arange(ms.size)
    doubled = np.where((k == 0) | (k == ms.size - 1), ms, 2 * ms)
    return {0: np.sqrt(doubled), 1: np.sqrt(ms), 2: doubled, 3: psd}[scaling], sxx_count(x, seg, step)


def sxx_count(x, seg, step):
    return (len(x) - seg) // step + 1


def run_probe(probe, x, rate, seg, overlap, win, averaging, scaling, detrend, decay):
    with tempfile.NamedTemporaryFile(suffix=".f32", delete=False) as f:
        f.write(x.astype("<f4").tobytes())
        name = f.name
    try:
        out = subprocess.run([probe, name, repr(rate), str(seg), repr(overlap), str(win),
                              str(averaging), str(scaling), str(int(detrend)), str(decay)],
                             capture_output=True, text=True, check=True).stdout.split("\n")
    finally:
        os.unlink(name)
    step = int(out[0].split()[1])
    segments = int(out[1].split()[1])
    used_rate = float(out[2].split()[1])
    lines = np.array([float(v) for v in out[3:] if v.strip()])
    return step, segments, used_rate, lines


def main():
    probe = sys.argv[1]
    rng = np.random.default_rng(20261212)
    # (samples, rate, segment, overlap %, window, averaging, scaling, detrend, decay)
    cases = []
    for win in range(7):
        for scaling in range(4):
            cases.append((6000, 1000.0, 256, [0, 25, 50, 75, 90][(win + scaling) % 5], win, 0,
                          scaling, (win + scaling) % 2 == 0, 5))
    for averaging in (1, 2, 3):
        for scaling in (1, 3):
            cases.append((5000, 2048.0, 512, 66.6, 1, averaging, scaling, True, 4))
    cases.append((4096, 4096.0, 4096, 50, 1, 0, 3, True, 5))   # one segment
    cases.append((3000, 100.0, 64, 10, 3, 0, 0, False, 5))    # flat top, low rate
    failures = 0
    for case in cases:
        n, rate, seg, overlap, win, averaging, scaling, detrend, decay = case
        t = np.arange(n) / rate
        x = (rng.normal(0.0, 1.0, n) + 3.0 * np.sin(2 * np.pi * rate / 7.3 * t) + 0.7
             ).astype(np.float32)
        step, segments, used_rate, ours = run_probe(probe, x, rate, seg, overlap, win, averaging,
                                                    scaling, detrend, decay)
        ref, count = reference(x.astype(np.float64), used_rate, seg, step, win, averaging,
                               scaling, detrend, decay)
        tol = 2e-5 * np.max(np.abs(ref)) + 1e-4 * np.abs(ref)
        err = np.abs(ours - ref)
        ok = ours.shape == ref.shape and segments == count and bool(np.all(err <= tol))
        worst = float(np.max(err / np.max(np.abs(ref)))) if ours.shape == ref.shape else float("inf")
        print(f"{'ok  ' if ok else 'FAIL'} window {WINDOWS[win]:11s} {AVERAGING[averaging]:11s} "
              f"{SCALING[scaling]:9s} seg {seg:5d} step {step:4d} segments {segments:3d} "
              f"detrend {int(detrend)}: worst error {worst:.2e} of the largest line")
        failures += not ok
    print(f"{len(cases) - failures} of {len(cases)} cases agree with scipy {signal.__name__}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
