"""Spectra of a recording, notebook style.

Reads every record of a recording with Vandrel, computes its RMS spectrum
with a Hanning window, prints the strongest lines and, when matplotlib is
installed, plots the spectra one above the other.

    PYTHONPATH=build/python python3 examples/spectra.py [examples/vibration.sgl] [--save spectra.png] [--no-plot]
"""

import argparse
import pathlib

import numpy as np

import vandrel

# %% Read the recording: one array per record, with its sampling rate.
parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("recording", nargs="?",
                    default=pathlib.Path(__file__).with_name("vibration.sgl"))
parser.add_argument("--save", metavar="PNG", help="write the figure to a file instead of showing it")
parser.add_argument("--no-plot", action="store_true", help="print only")
args = parser.parse_args()

records = vandrel.read_recording(args.recording)
print(f"{args.recording}: {len(records)} records")

# %% The spectrum of every record and its strongest lines.
spectra = []
for k, rec in enumerate(records, start=1):
    s = vandrel.spectrum(rec.data, rec.fs, window="hanning", kind="rms")
    spectra.append(s)
    strongest = np.argsort(s.levels[1:])[::-1][:4] + 1  # line 0 holds the mean
    lines = ", ".join(f"{s.frequencies[i]:.1f} Hz: {s.levels[i]:.4f}" for i in strongest)
    print(f"record {k}: {len(rec.data)} samples at {rec.fs:g} Hz, "
          f"lines every {s.line_spacing:g} Hz; strongest RMS {lines}")

# %% Plot, when matplotlib is there.
if not args.no_plot:
    try:
        import matplotlib
        if args.save:
            matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("matplotlib is not installed: no plot")
    else:
        fig, axes = plt.subplots(len(spectra), 1, sharex=True, figsize=(8, 1.6 * len(spectra) + 1))
        for k, (ax, s) in enumerate(zip(np.atleast_1d(axes), spectra), start=1):
            ax.semilogy(s.frequencies[1:], s.levels[1:], lw=0.8)
            ax.set_ylabel(f"rec {k}")
        np.atleast_1d(axes)[-1].set_xlabel("frequency [Hz]")
        fig.suptitle(f"RMS spectra ({spectra[0].window} window) of {pathlib.Path(args.recording).name}")
        fig.tight_layout()
        if args.save:
            fig.savefig(args.save, dpi=100)
            print(f"figure written to {args.save}")
        else:
            plt.show()
