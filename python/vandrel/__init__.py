"""Vandrel signal analysis for numpy arrays.

Two layers:

* functions over arrays -- :func:`spectrum`, :func:`rfft`, :func:`fir` and
  :class:`Fir`, :func:`fir_design`, :func:`uniform`, :func:`gauss`,
  :func:`read_recording`, the indicators :func:`mean`, :func:`std`,
  :func:`rms`, :func:`peak`, :func:`crest` and :func:`alarm_level`. They take
  float32 or float64 arrays, return float32 arrays and release the GIL while
  they compute;
* the package's components for hosts that script a setup (measuring points,
  readers, analyses, filters, generators, collections, alarms) and
  :func:`load_setup` for a saved form.

Failures arrive as :class:`VandrelError` (and its kinds) with the package's
own texts; a message the package shows in its message box and then goes on
becomes a :class:`VandrelWarning`.
"""

from __future__ import annotations

import dataclasses
from typing import Iterator, NamedTuple, Optional, Sequence, Tuple, Union

import numpy as np

from . import _vandrel
from ._vandrel import *  # noqa: F401,F403  (components, Fir, exceptions)
from ._vandrel import Fir, VandrelError, VandrelWarning  # noqa: F401

__all__ = [
    "spectrum", "Spectrum", "rfft", "fir", "Fir", "fir_design", "uniform", "gauss",
    "read_recording", "Record", "Indicators", "indicators", "mean", "std", "rms", "peak", "crest",
    "alarm_level", "load_setup", "engine_build", "VandrelError", "VandrelWarning",
    "MathError", "InOutError", "ReadError", "ConvertError", "ListError",
]
__all__ += [n for n in getattr(_vandrel, "_components", [])]

WINDOWS = ("rectangular", "hanning", "hamming", "flattop", "bartlett", "blackman", "exponential")
_WINDOW_ALIASES = {"rect": 0, "boxcar": 0, "none": 0, "hann": 1, "bartlet": 4, "exp": 6}
KINDS = ("peak", "rms", "power")
_DB = {False: 0, None: 0, True: 1, "absolute": 1, "relative": 2}
_SPANS = {60: 0, 90: 1, 120: 2, 150: 3}
_AVERAGING = {None: 0, "none": 0, "linear": 1, "exponential": 2}
_PHASES = ("arctan", "four-quadrant")
FILTER_KINDS = ("lowpass", "highpass", "bandpass", "bandstop")
ALARM_LEVELS = ("green", "yellow", "red")


def _choice(value, names, aliases, what):
    if isinstance(value, (int, np.integer)) and not isinstance(value, bool):
        if 0 <= value < len(names):
            return int(value)
    elif isinstance(value, str):
        key = value.lower().replace("-", "").replace("_", "").replace(" ", "")
        for prefix in ("wt", "at", "ft"):
            if key.startswith(prefix) and key[2:] in names:
                key = key[2:]
        if key in names:
            return names.index(key)
        if key in aliases:
            return aliases[key]
    raise ValueError(f"unknown {what} {value!r}; one of {', '.join(names)}")


@dataclasses.dataclass(frozen=True)
class Spectrum:
    """The lines of a spectrum and the facts needed to read them.

    Unpacks as ``frequencies, levels, phases``; the other fields say what the
    numbers are.
    """

    frequencies: np.ndarray
    """Frequency of each line in Hz (cycles per unit of 1/fs), float32."""
    levels: np.ndarray
    """Level per line: peak amplitude, RMS or power of a sinusoid on that line,
    after the window correction and ``scale``; in dB when ``db`` is set."""
    phases: np.ndarray
    """Phase per line in degrees, by ``phase_convention``; averaged over runs
    when averaging."""
    window: str
    quantity: str
    """'peak', 'rms' or 'power'."""
    line_spacing: float
    """Distance of two lines in Hz: fs / n_fft."""
    n_fft: int
    """Samples per transform: the signal zero-padded to a power of two."""
    averages: int
    """Spectra in the result (1 without averaging)."""
    db: Optional[str]
    """None for linear levels, 'absolute' (dB re the strongest line, which
    reads 0 dB) or 'relative' (dB re 1 unit, re 1 unit^2 for power).
    Amplitudes take 20 log10, power 10 log10."""
    db_span: int
    scale: float
    phase_convention: str = "arctan"
    """'arctan': arctan(im/re) of the transform with kernel
    exp(+2 pi i jk/N), -90 .. 90 (x and -x read alike); 'four-quadrant':
    numpy.angle(numpy.fft.rfft(windowed record), deg=True), -180 .. 180."""
    db_reference: Optional[str] = None
    """What 0 dB is: 'strongest line', '1 unit', '1 unit^2' or None (linear)."""
    line_0: str = ("the mean of the signal (window-weighted; a constant c reads |c|, "
                   "c**2 for power); the term at fs/2 is not shown")
    """What ``levels[0]`` holds."""

    def __iter__(self) -> Iterator[np.ndarray]:
        return iter((self.frequencies, self.levels, self.phases))


def spectrum(x, fs: float, window: Union[str, int] = "rectangular", kind: str = "peak",
             scale: float = 1.0, db: Union[bool, str, None] = False,
             averaging: Optional[str] = None, *, decay: int = 5, dc_remove: bool = False,
             db_span: int = 120, phase: str = "arctan") -> Spectrum:
    """Amplitude and phase spectrum of x as the package's spectrum analysis
    computes it (TSpectrumPoint with TFFTAnalysis).

    x: samples (1-D), or one run per row (2-D), finite (NaN or infinity, a
    sensor fault, raises ValueError). A run of n samples is windowed over
    its n samples and then zero-padded to the next power of two N; the
    result has N/2 lines at k * fs / N. fs: sampling rate in Hz.
    window: 'rectangular', 'hanning', 'hamming', 'flattop', 'bartlett',
    'blackman' or 'exponential'; levels are corrected for the window's
    coherent gain over the n samples, so a sinusoid on a line reads its
    amplitude at any n (between lines less, by the window's scalloping loss).
    kind: 'peak' (amplitude), 'rms' (amplitude / sqrt 2) or 'power'
    (amplitude squared). scale: factor (not below 0) on every amplitude
    before the kind's conversion. db: False, 'absolute' (True; dB re the
    strongest line, which reads 0 dB) or 'relative' (dB re 1 unit, re 1
    unit^2 for power), floored ``db_span`` (60, 90, 120, 150) dB below the
    strongest line; 20 log10 of amplitudes, 10 log10 of power (9 reads
    9.54 dB re 1 unit^2). averaging: None (2-D input gives one spectrum per
    row), 'linear' (mean of the rows' spectra) or 'exponential' (each new
    row weighted 1/decay). dc_remove: subtract the mean before the window.
    phase: 'arctan' (arctan(im/re), -90 .. 90, the package's convention) or
    'four-quadrant' (numpy.angle of numpy.fft.rfft of the windowed,
    padded run, in degrees).
    Line 0 holds the mean of the run (window-weighted): a constant c reads
    |c| for 'peak' and 'rms' and c**2 for 'power'; the term at fs/2 is not
    among the lines.
    """
    w = _choice(window, WINDOWS, _WINDOW_ALIASES, "window")
    k = _choice(kind, KINDS, {"normal": 0, "amplitude": 0}, "kind")
    if db not in _DB:
        raise ValueError(f"db must be False, True, 'absolute' or 'relative', not {db!r}")
    if db_span not in _SPANS:
        raise ValueError("db_span must be 60, 90, 120 or 150")
    if averaging not in _AVERAGING:
        raise ValueError("averaging must be None, 'linear' or 'exponential'")
    if phase not in _PHASES:
        raise ValueError(f"phase must be one of {', '.join(_PHASES)}, not {phase!r}")
    levels, phases, n_fft, averages = _vandrel._spectrum(
        x, float(fs), w, k, float(scale), _DB[db], _SPANS[db_span], _AVERAGING[averaging],
        int(decay), bool(dc_remove), phase == "four-quadrant")
    spacing = float(fs) / n_fft
    freqs = (np.arange(levels.shape[-1], dtype=np.float64) * spacing).astype(np.float32)
    mode = (None, "absolute", "relative")[_DB[db]]
    reference = (None if mode is None else "strongest line" if mode == "absolute"
                 else "1 unit^2" if KINDS[k] == "power" else "1 unit")
    return Spectrum(freqs, levels, phases, WINDOWS[w], KINDS[k], spacing, int(n_fft),
                    int(averages), mode, int(db_span), float(scale), phase, reference)


def rfft(x, inverse: bool = False, layout: str = "pack", *, scale: bool = True) -> np.ndarray:
    """Real FFT of the engine (kvxsRealFftlNip) along the last axis.

    The last axis must be a power of two N (1 .. 2**30). Forward:
    X[m] = sum x[n] exp(-2 pi i nm/N). inverse=True: the engine's inverse of a
    real input, X[m] = (1/N) sum x[n] exp(+2 pi i nm/N) (without 1/N when
    scale=False) -- for real x that is conj(numpy.fft.rfft(x)) / N.
    layout: 'pack' -- N floats Re X0, Re X1, Im X1, ..., Re X(N/2);
    'perm' -- Re X0, Re X(N/2), Re X1, Im X1, ...; 'complex' -- N/2 + 1
    complex64 bins as numpy.fft.rfft returns them.
    """
    if layout not in ("pack", "perm", "complex"):
        raise ValueError("layout must be 'pack', 'perm' or 'complex'")
    return _vandrel._rfft(x, bool(inverse), ("pack", "perm", "complex").index(layout), bool(scale))


def fir(x, taps, up: int = 1, down: int = 1) -> np.ndarray:
    """Filters x through the engine's FIR filter from a zero delay line.

    taps[0] applies to the newest sample, so up = down = 1 gives
    scipy.signal.lfilter(taps, 1, x). With up or down above 1 the signal is
    upsampled by up, filtered and decimated by down: the first
    (len(x) // down) * up samples of scipy.signal.upfirdn(taps, x, up, down).
    For a stream of blocks use :class:`Fir`.
    """
    return Fir(taps, up, down).process(x)


def fir_design(kind: str, centre: float, bandwidth: float = 0.0,
               transitions: Union[float, Tuple[float, float]] = 0.0,
               attenuation: float = 60.0, fs: float = 2.0) -> np.ndarray:
    """Kaiser-window FIR taps as the package's FIR filter designs them
    (TFIRFilterAnalysis): float32, tap i for delay i, for :func:`fir`.

    kind: 'lowpass', 'highpass', 'bandpass' or 'bandstop'. The pass band is
    centre +- bandwidth/2 (Hz, with fs the sampling rate; the default fs = 2
    makes 1.0 the Nyquist frequency). transitions: the width of the
    transition band(s) -- one number (above a low-pass band, below a
    high-pass band, on both sides of a two-band kind) or the component's pair
    (TransitionBW1, TransitionBW2): for the two-band kinds the widths below
    and above the band; a low-pass takes the first, a high-pass the second,
    and as in the component the widths decide the kind when only one is
    non-zero. attenuation: stop-band attenuation in dB (at most 150). The
    length follows from the narrower transition band (Kaiser's estimate), at
    most 5000 taps.

    Raises ValueError when no such filter exists: no transition band wider
    than 0, a transition too narrow for the attenuation within 5000 taps, or
    a band and transitions that do not fit within 0 .. fs/2.
    """
    t = _choice(kind, FILTER_KINDS, {"low": 0, "high": 1, "band": 2, "notch": 3}, "filter kind")
    if np.ndim(transitions) == 0:
        w = float(transitions)
        tw1, tw2 = {0: (w, 0.0), 1: (0.0, w), 2: (w, w), 3: (w, w)}[t]
    else:
        tw1, tw2 = (float(v) for v in transitions)
    return _vandrel._fir_design(t, float(centre), float(bandwidth), tw1, tw2, float(attenuation),
                                float(fs))


def _finite(**values):
    import math
    for name, value in values.items():
        if not math.isfinite(float(value)):
            raise ValueError(f"{name} must be a finite number")


def uniform(n: int, seed: float = 0.0, low: float = 0.0, high: float = 1.0) -> np.ndarray:
    """n uniform values in [low, high) from the engine's generator; the same
    seed (truncated to an integer) gives the same values."""
    _finite(seed=seed, low=low, high=high)
    if high < low:
        raise ValueError("high must not lie below low")
    return _vandrel._uniform(int(n), float(seed), float(low), float(high))


def gauss(n: int, seed: float = 0.0, mean: float = 0.0, std: float = 1.0) -> np.ndarray:
    """n Gaussian values of the given mean and standard deviation from the
    engine's generator; the same seed gives the same values."""
    _finite(seed=seed, mean=mean, std=std)
    if std < 0:
        raise ValueError("std must not be negative")
    return _vandrel._gauss(int(n), float(seed), float(mean), float(std))


class Record(NamedTuple):
    """One record of a recording."""

    data: np.ndarray
    """The samples as recorded (float32), without the reader's padding."""
    span: float
    """Time span of the record in seconds, as the file gives it."""
    fs: float
    """Sampling rate: len(data) / span."""


DEFAULT_MAX_SAMPLES = 1 << 26
"""The most samples a record may declare unless read_recording is told
otherwise (the host program's default too)."""


def read_recording(path, *, max_samples: int = DEFAULT_MAX_SAMPLES) -> list:
    """Every record of a '.sgl', '.bin' or '.dat' recording, read by the
    package's file reader (TFileStoring), as a list of :class:`Record`.

    max_samples bounds the samples a record may declare (1 to 2**28; default
    2**26): a record declaring more is refused before memory is taken for it,
    so that a few bytes of file cannot ask for gigabytes.

    Raises FileNotFoundError for a missing file, ValueError for another
    extension or a max_samples out of range, and VandrelError with the
    reader's message for a damaged file ('The input file format is invalid!',
    'Invalid file parameter!', a record holding fewer values than its count,
    a record declaring more than max_samples).
    """
    import os
    if isinstance(max_samples, bool) or not isinstance(max_samples, int):
        raise ValueError("max_samples must be a whole number")
    if not 1 <= max_samples <= 1 << 28:
        raise ValueError(f"max_samples must lie from 1 to {1 << 28}, not {max_samples}")
    return [Record(*r) for r in _vandrel._read_recording(os.fspath(path), max_samples)]


class Indicators(NamedTuple):
    """The five scalar indicators of a signal. mean, std, rms and peak are in
    the unit of the samples; crest is a ratio without unit."""

    mean: float
    """Arithmetic mean (float32 running sum), x's unit."""
    std: float
    """Sample standard deviation about the mean, divisor n - 1
    (``numpy.std(x, ddof=1)``), x's unit."""
    rms: float
    """Root mean square of the samples as they are, not centred
    (``sqrt(mean(x**2))``), x's unit."""
    peak: float
    """Larger excursion from the mean, ``max(x.max() - mean, mean - x.min())``
    -- not ``max(abs(x))`` -- x's unit."""
    crest: float
    """``|peak / std|``: divided by the standard deviation, not the RMS;
    dimensionless."""


def indicators(x) -> Indicators:
    """The five scalar indicators of x (1-D) as the package's scalar analyses
    compute them (see :class:`Indicators` for each quantity and unit).

    Conventions as numpy's: an empty x gives NaN for all five and one sample
    NaN for std and crest, each with a RuntimeWarning (as ``numpy.mean([])``
    and ``numpy.std([1.0], ddof=1)``). Where the float32 running sum is no
    finite number (samples that are NaN or infinite, or a sum that
    overflows), mean is what that arithmetic gives (NaN or +-inf) and std,
    peak and crest are NaN -- never the package's 0; squared deviations that
    overflow give std inf. crest is NaN whenever peak or std is not finite.
    A constant x has std 0 and crest 0 (the package's rule for a zero
    divisor)."""
    return Indicators(*_vandrel._indicators(x))


def mean(x) -> float:
    """Mean of x in x's unit (TMeanAnalysis; float32 running sum). NaN with a
    RuntimeWarning for an empty x."""
    return indicators(x).mean


def std(x) -> float:
    """Sample standard deviation of x in x's unit, divisor n - 1
    (TStdDevAnalysis; ``numpy.std(x, ddof=1)``). NaN with a RuntimeWarning
    for fewer than two samples."""
    return indicators(x).std


def rms(x) -> float:
    """Root mean square of x in x's unit, not centred (TRMSAnalysis). NaN with
    a RuntimeWarning for an empty x."""
    return indicators(x).rms


def peak(x) -> float:
    """Larger excursion from the mean to the maximum or minimum, in x's unit
    (TPEAKAnalysis); not ``max(abs(x))``. NaN with a RuntimeWarning for an
    empty x."""
    return indicators(x).peak


def crest(x) -> float:
    """Crest factor ``|peak / std|``, dimensionless (TCRESTAnalysis): the peak
    over the standard deviation, not over the RMS. 0 for a constant x; NaN
    for fewer than two samples (with a RuntimeWarning) and for samples that
    are NaN or infinite."""
    return indicators(x).crest


def alarm_level(value: float, warning: float, alarm: float) -> str:
    """Grades value against two thresholds in the value's unit (TAlarm):
    'red' when value >= alarm, else 'yellow' when value >= warning, else
    'green'. A value that is NaN or infinite is no measurement: 'fault',
    never 'green'.

    Raises ValueError when a threshold is not a finite float32 number or
    warning lies above alarm (equal thresholds are allowed: no yellow).
    """
    import math
    with np.errstate(over="ignore"):
        warning32, alarm32 = np.float32(float(warning)), np.float32(float(alarm))
    if not (np.isfinite(warning32) and np.isfinite(alarm32)):
        raise ValueError(f"warning and alarm must be finite float32 numbers, not {warning!r} and "
                         f"{alarm!r}")
    if warning32 > alarm32:
        raise ValueError(f"warning {warning!r} lies above alarm {alarm!r}")
    value = float(value)
    if not math.isfinite(value):
        return "fault"
    return ALARM_LEVELS[_vandrel._alarm_level(value, float(warning32), float(alarm32))]


def engine_build() -> str:
    """The processor build of the engine's kernels that runs."""
    return _vandrel.engine_build()


def load_setup(path):
    """Reads a saved form (the package's form text) and returns its root
    component; the components it owns are reached through it (by
    ``root.find('Name')``, ``root.components``). The tree lives as long as the
    root object is referenced."""
    import os
    return _vandrel._load_setup(os.fspath(path))
