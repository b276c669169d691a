"""Reading text recordings: vandrel.read_recording against numpy's text readers.

    PYTHONPATH=build/python python3 bench/loadtxt_compare.py [--rows N] [--repeat R]

Writes (with vandrel.write_recording, into a temporary folder) the same
three channels of N rows (default 200000) as a CSV table (a time column and
three channels) and as an ASCII universal file (three data sets 58 in double
precision, four 20-column values a line), then times, best of R runs:

* CSV: vandrel.read_recording against numpy.loadtxt(delimiter=',',
  skiprows=1) of the same file, every column as float64;
* universal file: vandrel.read_recording of the whole file against numpy
  parsing only the data lines of the three data sets, already cut from the
  file (so numpy is spared the headers): numpy.loadtxt splitting on blanks
  and numpy.genfromtxt(delimiter=20) by column as the format prescribes.

Prints seconds, millions of values per second and the ratio numpy / vandrel
(above 1: vandrel is faster), and checks that both read the same numbers.
"""

import argparse
import io
import pathlib
import tempfile
import time

import numpy as np

import vandrel


def best(fn, repeat):
    times = []
    result = None
    for _ in range(repeat):
        start = time.perf_counter()
        result = fn()
        times.append(time.perf_counter() - start)
    return min(times), result


def uff_data_lines(path):
    """The data lines of each data set 58 of an ASCII universal file: the lines
    after the data-set number and its eleven header records, up to the
    closing delimiter."""
    sets, current, header = [], None, 0
    for line in pathlib.Path(path).read_text().splitlines():
        if line.strip() == "-1":
            if current is not None:
                sets.append(current)
                current = None
            else:
                current, header = [], 12
            continue
        if header:
            header -= 1
            continue
        current.append(line)
    return ["\n".join(s) + "\n" for s in sets]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=200000)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    n, rate = args.rows, 51200.0
    rng = np.random.default_rng(3)
    x = rng.standard_normal((3, n)).astype(np.float32)
    values = 3 * n
    print(f"{n} rows x 3 channels; best of {args.repeat}")
    print(f"{'file':<28} {'MB':>6} | {'reader':<30} {'s':>8} {'Mvalues/s':>10} {'ratio':>6}")
    with tempfile.TemporaryDirectory() as folder:
        csv_path = pathlib.Path(folder) / "three.csv"
        uff_path = pathlib.Path(folder) / "three.uff"
        vandrel.write_recording(csv_path, x, rate, channels=["a", "b", "c"], units="g")
        vandrel.write_recording(uff_path, x, rate, channels=["a", "b", "c"], units="g",
                                encoding="float64")

        def row(name, path, reader, seconds, base):
            mb = path.stat().st_size / 1e6
            ratio = f"{seconds / base:6.2f}" if base else f"{'':>6}"
            print(f"{name:<28} {mb:>6.1f} | {reader:<30} {seconds:>8.3f} "
                  f"{values / seconds / 1e6:>10.2f} {ratio}")

        t_v, rec = best(lambda: vandrel.read_recording(csv_path), args.repeat)
        t_np, table = best(lambda: np.loadtxt(csv_path, delimiter=",", skiprows=1), args.repeat)
        assert np.array_equal(rec.data, table[:, 1:].T), "CSV: the readers disagree"
        row("CSV, 4 columns", csv_path, "vandrel.read_recording", t_v, 0)
        row("", csv_path, "numpy.loadtxt", t_np, t_v)

        lines = uff_data_lines(uff_path)
        t_v, rec = best(lambda: vandrel.read_recording(uff_path), args.repeat)
        t_lt, split = best(lambda: [np.loadtxt(io.StringIO(s)).ravel() for s in lines],
                           args.repeat)
        t_gf, fixed = best(lambda: [np.genfromtxt(io.StringIO(s), delimiter=20).ravel()
                                    for s in lines], args.repeat)
        for k in range(3):
            assert np.array_equal(rec[k], split[k][:n]), "UFF: the readers disagree"
            assert np.array_equal(rec[k], fixed[k][:n]), "UFF: the readers disagree"
        row("UFF 58 ASCII, double", uff_path, "vandrel.read_recording", t_v, 0)
        row("", uff_path, "numpy.loadtxt (data lines)", t_lt, t_v)
        row("", uff_path, "numpy.genfromtxt(delimiter=20)", t_gf, t_v)
    print("ratio: numpy's time over vandrel's (above 1: vandrel faster)")


if __name__ == "__main__":
    main()
