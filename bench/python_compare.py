"""Speed of the Python module against numpy and scipy on the same arrays.

    PYTHONPATH=build/python python3 bench/python_compare.py [--quick]

vandrel.spectrum (Hanning window, RMS lines) against
scipy.signal.periodogram (Hann window, 'spectrum' scaling), and the engine's
real FFT vandrel.rfft (packed layout, and 'complex' as numpy returns it)
against numpy.fft.rfft. Inputs are float32 (the engine's type) and float64
(numpy's); each figure is the best of several runs, in microseconds.
"""

import argparse
import timeit

import numpy as np
import scipy.signal

import vandrel


def best(fn, budget=0.2):
    fn()
    number = max(1, int(budget / max(1e-7, timeit.timeit(fn, number=1))))
    return min(timeit.repeat(fn, number=number, repeat=5)) / number * 1e6


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="fewer sizes, shorter runs")
    args = parser.parse_args()
    orders = [10, 14, 18] if args.quick else [8, 10, 12, 14, 16, 18, 20]
    budget = 0.05 if args.quick else 0.2
    rng = np.random.default_rng(1)
    print(f"engine build: {vandrel.engine_build()}")
    print(f"{'N':>9} {'dtype':>7} | {'spectrum':>10} {'periodogram':>12} {'ratio':>6} | "
          f"{'rfft pack':>10} {'rfft cplx':>10} {'np.rfft':>10} {'ratio':>6}")
    for order in orders:
        n = 1 << order
        for dtype in (np.float32, np.float64):
            x = rng.standard_normal(n).astype(dtype)
            fs = 1000.0
            t_spec = best(lambda: vandrel.spectrum(x, fs, window="hanning", kind="rms"), budget)
            t_per = best(lambda: scipy.signal.periodogram(x, fs, window="hann", scaling="spectrum"), budget)
            t_pack = best(lambda: vandrel.rfft(x), budget)
            t_cplx = best(lambda: vandrel.rfft(x, layout="complex"), budget)
            t_np = best(lambda: np.fft.rfft(x), budget)
            print(f"{n:>9} {np.dtype(dtype).name:>7} | {t_spec:>10.1f} {t_per:>12.1f} {t_per / t_spec:>6.2f} | "
                  f"{t_pack:>10.1f} {t_cplx:>10.1f} {t_np:>10.1f} {t_np / t_pack:>6.2f}")
    print("ratio: the other library's time over Vandrel's (above 1: Vandrel faster)")


if __name__ == "__main__":
    main()
