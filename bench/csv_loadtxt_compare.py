"""Speed of the CSV table reader against numpy.loadtxt on the same file.

    python3 bench/csv_loadtxt_compare.py [--bench build/bin/bench_csv_table_bench]

Runs the C++ benchmark program, which writes its table (a time column and
3 channels x 200000 rows, as the CSV writer prints them) into the temporary
folder and reports the reader's throughput; then times numpy.loadtxt on
that same file, skipping its header row. Figures are the best of a few runs,
in rows per second; the ratio is Vandrel's rate over numpy's.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", default="build/bin/bench_csv_table_bench",
                        help="the C++ benchmark program (default: %(default)s)")
    parser.add_argument("--repeat", type=int, default=3, help="runs of numpy.loadtxt")
    args = parser.parse_args()
    if not os.access(args.bench, os.X_OK):
        sys.exit(f"csv_loadtxt_compare: no benchmark program {args.bench}; build the target "
                 "bench_csv_table_bench first")
    out = subprocess.run([args.bench, "--benchmark_filter=ReadCsv", "--benchmark_format=json",
                          "--benchmark_repetitions=3"],
                         check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    vandrel_rows = max(b["rows"] for b in runs)
    vandrel_mb = max(b["bytes_per_second"] for b in runs) / 1e6

    table = os.path.join(tempfile.gettempdir(), "vandrel_bench_csv", "table.csv")
    size_mb = os.path.getsize(table) / 1e6
    best = float("inf")
    for _ in range(args.repeat):
        start = time.perf_counter()
        data = np.loadtxt(table, delimiter=",", skiprows=1)
        best = min(best, time.perf_counter() - start)
    rows = data.shape[0]
    numpy_rows = rows / best
    print(f"table: {table}, {rows} rows x {data.shape[1]} columns (time + channels), "
          f"{size_mb:.1f} MB")
    print(f"{'reader':<24} {'rows/s':>12} {'MB/s':>8}")
    print(f"{'vandrel CSV reader':<24} {vandrel_rows:>12.4g} {vandrel_mb:>8.1f}")
    print(f"{'numpy.loadtxt':<24} {numpy_rows:>12.4g} {size_mb / best:>8.1f}")
    print(f"ratio (vandrel / numpy.loadtxt, rows per second): {vandrel_rows / numpy_rows:.2f}")


if __name__ == "__main__":
    main()
