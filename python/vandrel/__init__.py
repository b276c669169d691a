"""Vandrel signal analysis for numpy arrays.

Two layers:

* functions over arrays -- :func:`spectrum`, :func:`rfft`, :func:`fir` and
  :class:`Fir`, :func:`fir_design`, :func:`uniform`, :func:`gauss`,
  :func:`read_recording` and :func:`write_recording` (the package's
  recordings, sound files, universal files, CSV tables), the indicators
  :func:`mean`, :func:`std`, :func:`rms`, :func:`peak`, :func:`crest` and
  :func:`alarm_level`. They take float32 or float64 arrays, return float32
  arrays (recordings: as the file holds them) and release the GIL while
  they compute or read;
* the package's components for hosts that script a setup (measuring points,
  readers, analyses, filters, generators, collections, alarms) and
  :func:`load_setup` for a saved form.

Failures arrive as :class:`VandrelError` (and its kinds) with the package's
own texts; a message the package shows in its message box and then goes on
becomes a :class:`VandrelWarning`.
"""

from __future__ import annotations

import dataclasses
from typing import Iterator, List, NamedTuple, Optional, Sequence, Tuple, Union

import numpy as np

from . import _vandrel
from ._vandrel import *  # noqa: F401,F403  (components, Fir, exceptions)
from ._vandrel import Fir, VandrelError, VandrelWarning  # noqa: F401

__all__ = [
    "spectrum", "Spectrum", "rfft", "fir", "Fir", "fir_design", "uniform", "gauss",
    "read_recording", "Record", "Recording", "write_recording", "ENCODINGS", "Indicators",
    "indicators", "mean", "std", "rms", "peak", "crest", "alarm_level", "load_setup",
    "engine_build", "VandrelError", "VandrelWarning",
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
    """One record of a '.sgl', '.bin' or '.dat' recording."""

    data: np.ndarray
    """The samples as recorded (float32), without the reader's padding."""
    span: float
    """Time span of the record in seconds, as the file gives it."""
    fs: float
    """Sampling rate in Hz: len(data) / span."""


DEFAULT_MAX_SAMPLES = 1 << 26
"""The most samples a record (or a channel of a sound file, universal file or
CSV table) may declare unless read_recording is told otherwise (the host
program's default too)."""

ENCODINGS = ("float32", "float64", "int16", "int24", "int32")
"""The sample encodings write_recording writes, in the order of the library's
TSampleEncoding."""

_PACKAGE_FORMATS = (".sgl", ".bin", ".dat")
_UFF_EXTENSIONS = (".uff", ".unv", ".uf", ".58")
# Samples per record while a stream (sound file, CSV table) is read: the
# readers then hold one block of the file, never all of it, beside the array.
_BLOCK_LENGTH = 1 << 16


def _extension(path):
    import os
    return os.path.splitext(path)[1]


def _kind(path):
    """'package', 'csv', 'uff', 'sound' or None, by the file name's extension."""
    ext = _extension(path)
    if ext in _PACKAGE_FORMATS:
        return "package"
    if not _vandrel._handles(path):
        return None
    ext = ext.lower()
    return "csv" if ext == ".csv" else "uff" if ext in _UFF_EXTENSIONS else "sound"


def _unknown_extension(path, verb="reads"):
    package = _PACKAGE_FORMATS if verb == "reads" else _PACKAGE_FORMATS[:2]
    return ValueError(f"{path}: not a recording this module {verb} (by its extension; accepted: "
                      f"{', '.join(package)}, {_vandrel._recording_extensions()})")


def _missing(path):
    import errno
    import os
    if not os.path.isfile(path):
        raise FileNotFoundError(errno.ENOENT, "No such recording", path)


def _rate(value, name):
    import math
    if isinstance(value, bool) or not isinstance(value, (int, float, np.integer, np.floating)):
        raise ValueError(f"{name} must be a number of Hz, not {value!r}")
    value = float(value)
    if not (math.isfinite(value) and value > 0):
        raise ValueError(f"{name} must be a positive finite number of Hz, not {value!r}")
    return value


def _double_precision(kind, facts):
    """Whether a channel's values carry more than single precision: a CSV
    table's text, and a universal file's double-precision data sets (by the
    ordinate type its reader states among the facts)."""
    if kind == "csv":
        return True
    if kind != "uff":
        return False
    for key, value in facts:
        if key == "ordinate":  # "real single", "complex double", ...
            if value.endswith("double"):
                return True
            if value.endswith("single"):
                return False
    # A data set whose precision is not stated keeps every digit it holds.
    return True


class _Channel(NamedTuple):
    name: str
    unit: str
    rate: float
    length: int
    start: float
    time: str
    playable: bool
    refusal: str
    complex: bool
    facts: list


class Recording:
    """The channels of a sound file (WAV, FLAC, ...), a universal file (data
    sets 58 and 58b) or a CSV table, as :func:`read_recording` read them.

    Channels are numbered from 0 here (``recording[0]`` is the first row of
    ``data``); read_recording's ``channel=`` counts from 1 as the host
    program does.

    * ``channels``, ``units``: each channel's name and the unit of its samples
      after the calibration ('FS' is a fraction of an integer sound file's
      full scale; '' where the file does not say).
    * ``sample_rates``: samples per second (Hz) per channel, None for a channel
      that holds no time samples (a spectrum, an uneven abscissa);
      ``sample_rate`` the one rate of all channels (ValueError when they
      differ).
    * ``starts``: time of each channel's first sample in seconds (a universal
      file's abscissa minimum; 0 elsewhere).
    * ``time``: the recording's date and time as the file gives it (ISO 8601),
      or None; ``times`` per channel.
    * ``format``: the format as the reader names it ("WAV (Microsoft), 24-bit
      integer", "CSV, ';' separated, decimal comma", ...).
    * ``facts``: per channel a list of (key, value) pairs in the file's own
      terms (function type, node, direction, encoding, abscissa, ...).
    * ``refusals``: per channel None for time samples, else why the channel is
      not (its values are still read; ``abscissa(k)`` gives their abscissa).
    * ``fault_counts``: per channel the values that are NaN or infinite (a
      sensor fault; read_recording warned about them).
    * ``data``: channels x samples in one C-contiguous array (float32 for
      sound files and single-precision universal data sets, float64 for CSV
      tables and double-precision data sets, complex64 / complex128 for
      complex data sets); ValueError when the channels differ in length,
      abscissa or dtype -- ``recording[k]`` then still gives each channel.
      ``numpy.asarray(recording)`` is ``data`` without a copy.
    """

    def __init__(self, path, fmt, channels, rows, data, why, abscissas, faults):
        self._path = path
        self._format = fmt
        self._channels = channels
        self._rows = rows
        self._data = data
        self._why = why
        self._abscissas = abscissas
        self._faults = faults

    @property
    def path(self) -> str:
        """The file the recording was read from."""
        return self._path

    @property
    def format(self) -> str:
        """The file's format as its reader names it."""
        return self._format

    @property
    def channels(self) -> Tuple[str, ...]:
        """The channel names, in the order of the rows."""
        return tuple(c.name for c in self._channels)

    @property
    def units(self) -> Tuple[str, ...]:
        """The unit of each channel's samples after the calibration ('' when the
        file does not say; 'FS' a fraction of full scale)."""
        return tuple(c.unit for c in self._channels)

    @property
    def sample_rates(self) -> Tuple[Optional[float], ...]:
        """Samples per second (Hz) of each channel; None for a channel without
        time samples."""
        return tuple(c.rate if c.playable and c.rate > 0 else None for c in self._channels)

    @property
    def sample_rate(self) -> float:
        """The sample rate (Hz) that every channel shares; ValueError when the
        channels differ or one holds no time samples."""
        rates = self.sample_rates
        if any(r is None for r in rates):
            names = [c.name for c, r in zip(self._channels, rates) if r is None]
            raise ValueError(f"{self._path}: channel(s) {_names(names)} hold no time samples and "
                             f"have no sample rate; see sample_rates")
        if len(set(rates)) > 1:
            raise ValueError(f"{self._path}: the channels differ in sample rate ("
                             + ", ".join(f"{c.name!r}: {r:g} Hz"
                                         for c, r in zip(self._channels, rates))
                             + "); see sample_rates")
        return rates[0]

    @property
    def starts(self) -> Tuple[float, ...]:
        """Time of each channel's first value in seconds (its abscissa minimum)."""
        return tuple(c.start for c in self._channels)

    @property
    def times(self) -> Tuple[Optional[str], ...]:
        """Each channel's date and time as the file gives it (ISO 8601), or None."""
        return tuple(c.time or None for c in self._channels)

    @property
    def time(self) -> Optional[str]:
        """The recording's date and time (ISO 8601, as the file gives it), or
        None; ValueError when the channels carry different ones."""
        stated = {t for t in self.times if t is not None}
        if len(stated) > 1:
            raise ValueError(f"{self._path}: the channels carry different times "
                             f"({', '.join(sorted(stated))}); see times")
        return stated.pop() if stated else None

    @property
    def facts(self) -> Tuple[List[Tuple[str, str]], ...]:
        """Per channel the (key, value) pairs its file states."""
        return tuple(list(c.facts) for c in self._channels)

    @property
    def refusals(self) -> Tuple[Optional[str], ...]:
        """Per channel None for time samples, else why its values are not."""
        return tuple(None if c.playable else (c.refusal or "not time samples")
                     for c in self._channels)

    @property
    def fault_counts(self) -> Tuple[int, ...]:
        """Per channel the values that are NaN or infinite (a sensor fault)."""
        return tuple(self._faults)

    @property
    def data(self) -> np.ndarray:
        """All channels as one array, channels x samples (see the class)."""
        if self._data is None:
            raise ValueError(f"{self._path}: the channels do not form one array: {self._why}; "
                             f"read them one by one as recording[k] or recording['name']")
        return self._data

    def index(self, channel) -> int:
        """The row (0-based) of a channel given by name or 0-based index."""
        if isinstance(channel, str):
            for k, c in enumerate(self._channels):
                if c.name == channel:
                    return k
            raise KeyError(f"no channel {channel!r}; the channels are "
                           f"{_names(self.channels)}")
        if isinstance(channel, (int, np.integer)) and not isinstance(channel, bool):
            k = int(channel)
            if -len(self._rows) <= k < len(self._rows):
                return k % len(self._rows)
            raise IndexError(f"channel index {k} out of range for {len(self._rows)} channels")
        raise TypeError(f"a channel is a name or a 0-based index, not {channel!r}")

    def __getitem__(self, channel) -> np.ndarray:
        return self._rows[self.index(channel)]

    def __len__(self) -> int:
        return len(self._rows)

    def __iter__(self) -> Iterator[np.ndarray]:
        return iter(self._rows)

    def __array__(self, dtype=None, copy=None):
        data = self.data
        if dtype is not None and np.dtype(dtype) != data.dtype:
            if copy is False:
                raise ValueError("the recording's data would need a copy for dtype "
                                 f"{np.dtype(dtype)}")
            return data.astype(dtype)
        return data.copy() if copy else data

    def abscissa(self, channel) -> np.ndarray:
        """The abscissa of each value of a channel (name or 0-based index), as
        float64: for time samples the time of each sample in seconds,
        start + k / sample_rate; else the values the file gives (frequencies
        of a spectrum, the uneven abscissa; their unit is among the facts)."""
        k = self.index(channel)
        c = self._channels[k]
        if k in self._abscissas:
            return self._abscissas[k].copy()
        return c.start + np.arange(c.length, dtype=np.float64) / c.rate

    def __repr__(self) -> str:
        rows = ", ".join(f"{c.name!r} [{c.unit}] {r.dtype} x {len(r)}"
                         for c, r in zip(self._channels, self._rows))
        return f"<vandrel.Recording {self._path!r}: {self._format}; {rows}>"

    @classmethod
    def _read(cls, path, kind, max_samples, channel, sample_rate, calibration, unit):
        import math
        import warnings

        # The factors and units are checked before the file is read.
        for value in (calibration.values() if isinstance(calibration, dict)
                      else [] if calibration is None else [calibration]):
            ok = (isinstance(value, (int, float, np.integer, np.floating))
                  and not isinstance(value, bool))
            if not ok or not math.isfinite(float(value)) or float(value) == 0:
                raise ValueError(f"a calibration factor must be a finite number other than 0, "
                                 f"not {value!r}")
        for u in (unit.values() if isinstance(unit, dict) else [] if unit is None else [unit]):
            if not isinstance(u, str):
                raise ValueError(f"unit must be a text or a dict of channel -> text, not {u!r}")

        f = _vandrel._RecordingFile(path, max_samples, _BLOCK_LENGTH, sample_rate or 0.0)
        infos = [_Channel(*t) for t in f.channels()]
        names = [c.name for c in infos]

        def find(choice, what):
            if isinstance(choice, (int, np.integer)) and not isinstance(choice, bool):
                if 1 <= choice <= len(infos):
                    return int(choice) - 1
            elif isinstance(choice, str):
                if choice in names:
                    return names.index(choice)
                if choice.isdigit() and 1 <= int(choice) <= len(infos):
                    return int(choice) - 1
            else:
                raise ValueError(f"{what} must name a channel by name or number (from 1), not "
                                 f"{choice!r}")
            raise ValueError(f"{path}: no channel {choice!r} ({what}); its channels are "
                             f"{_names(names)} (or numbers 1 to {len(infos)})")

        selected = list(range(len(infos))) if channel is None else [find(channel, "channel")]

        # Calibration: a factor for every channel, or per channel by name.
        if calibration is None:
            factors = {}
        elif isinstance(calibration, dict):
            factors = {find(name, "calibration"): value for name, value in calibration.items()}
        else:
            factors = {k: calibration for k in selected}
        if isinstance(unit, dict):
            units = {find(name, "unit"): u for name, u in unit.items()}
        elif unit is None:
            units = {}
        else:
            units = {k: unit for k in (factors if factors else selected)}
        for k in sorted(set(factors) | set(units)):
            if k in selected:
                f.calibrate(k, float(factors.get(k, 1.0)), units.get(k, ""))
        infos = [_Channel(*t) for t in f.channels()]

        # The dtype of each channel, and how it is read: samples into a
        # float32 row, or values at double precision.
        plan = []
        for k in selected:
            c = infos[k]
            if c.length > max_samples:
                raise VandrelError(f"{path}: channel {c.name!r}: {c.length} samples, more than "
                                   f"the limit of {max_samples} (read_recording's max_samples "
                                   f"sets the limit)")
            double = _double_precision(kind, c.facts)
            if c.complex:
                dtype = np.dtype(np.complex128 if double else np.complex64)
            else:
                dtype = np.dtype(np.float64 if double else np.float32)
            plan.append((k, dtype, c.playable and dtype == np.float32))

        values, abscissas, faults = {}, {}, {}
        for k, dtype, as_samples in plan:
            if not as_samples:
                x, v, n = f.read_values(k, dtype in (np.float64, np.complex128))
                values[k], faults[k] = v, n
                if not infos[k].playable:
                    abscissas[k] = x

        def axis(k):
            c = infos[k]
            return ("time", c.rate, c.start) if c.playable else ("values", k)

        why = None
        first = selected[0] if selected else None
        for (k, dtype, _) in plan[1:]:
            a, b = infos[first], infos[k]
            if a.length != b.length:
                why = f"channel {b.name!r} holds {b.length} values, {a.name!r} {a.length}"
            elif dtype != plan[0][1]:
                why = f"channel {b.name!r} is {dtype}, {a.name!r} {plan[0][1]}"
            elif axis(k)[0] != axis(first)[0]:
                why = f"channel {b.name!r} and {a.name!r} differ in kind (time samples or not)"
            elif a.playable and (a.rate, a.start) != (b.rate, b.start):
                why = (f"channel {b.name!r} is sampled at {b.rate:g} Hz from {b.start:g} s, "
                       f"{a.name!r} at {a.rate:g} Hz from {a.start:g} s")
            elif not a.playable and not np.array_equal(abscissas[first], abscissas[k]):
                why = f"channel {b.name!r} and {a.name!r} differ in their abscissa values"
            if why:
                break

        if not plan:
            why = "the recording holds no channels"
        if why is None:
            data = np.empty((len(plan), infos[first].length), dtype=plan[0][1])
            rows = [data[i] for i in range(len(plan))]
            for i, (k, _, as_samples) in enumerate(plan):
                if not as_samples:
                    rows[i][...] = values.pop(k)
        else:
            data = None
            rows = [np.empty(infos[k].length, dtype=dtype) if as_samples else values.pop(k)
                    for k, dtype, as_samples in plan]
        to_read = [(k, rows[i]) for i, (k, _, as_samples) in enumerate(plan)
                   if as_samples and infos[k].length > 0]
        for (k, _), n in zip(to_read, f.read_rows(to_read)):
            faults[k] = n
        for k in selected:
            if faults.get(k, 0):
                c = infos[k]
                warnings.warn(f"{path}: channel {c.name!r}: {faults[k]} of {c.length} values are "
                              f"NaN or infinite (a sensor fault); returned as read",
                              RuntimeWarning, stacklevel=3)
        return cls(path, f.format, [infos[k] for k in selected], rows, data, why,
                   {i: abscissas[k] for i, k in enumerate(selected) if k in abscissas},
                   [faults.get(k, 0) for k in selected])


def _names(names):
    return ", ".join(repr(n) for n in names)


def read_recording(path, *, max_samples: int = DEFAULT_MAX_SAMPLES, channel=None,
                   sample_rate: Optional[float] = None, calibration=None, unit=None):
    """Reads a recording by its file name's extension.

    '.sgl', '.bin', '.dat' (the package's formats): every record, read by the
    package's file reader (TFileStoring), as a list of :class:`Record`
    (samples in float32, span in s, fs in Hz). These hold one channel; the
    keywords other than max_samples do not apply to them (ValueError).

    Sound files ('.wav', '.flac', '.ogg', '.aif', '.aiff', '.au', '.w64',
    '.rf64', '.caf'), universal files with data sets 58 and 58b ('.uff',
    '.unv', '.uf', '.58') and CSV tables ('.csv'), any letter case: a
    :class:`Recording` of all channels (see there for each quantity and
    unit). Integer sound files are read as fractions of full scale (a 16-bit
    sample x reads x / 32768; unit 'FS'); float sound files as stored.

    max_samples: the most samples a record or channel may declare (1 to
    2**28; default 2**26); more is refused before memory is taken for it.
    channel: read only this channel, by name or by number counted from 1.
    sample_rate: samples per second (Hz) of a CSV table without a time
    column (with one, the column's rate must agree). calibration: a factor
    that multiplies every sample (in double precision, then rounded to the
    channel's dtype), or a dict channel -> factor; finite and not 0 (a
    negative factor turns the sensor's polarity). unit: the unit of the
    calibrated samples, one text for the calibrated channels or a dict
    channel -> unit.

    Values that are NaN or infinite (a sensor fault) are returned as read,
    with a RuntimeWarning naming the channel and their count.

    Raises FileNotFoundError for a missing file; ValueError for another
    extension, a channel that is not there (naming the channels), bad
    arguments; VandrelError with the reader's message for a damaged file or
    a record declaring more than max_samples.
    """
    import os
    path = os.fspath(path)
    if isinstance(max_samples, bool) or not isinstance(max_samples, int):
        raise ValueError("max_samples must be a whole number")
    if not 1 <= max_samples <= 1 << 28:
        raise ValueError(f"max_samples must lie from 1 to {1 << 28}, not {max_samples}")
    kind = _kind(path)
    if kind == "package":
        given = [name for name, value in (("channel", channel), ("sample_rate", sample_rate),
                                          ("calibration", calibration), ("unit", unit))
                 if value is not None]
        if given:
            raise ValueError(f"{', '.join(given)}: not for a {_extension(path)} recording, whose "
                             f"records hold one channel of samples as recorded")
        return [Record(*r) for r in _vandrel._read_recording(path, max_samples)]
    if sample_rate is not None:
        sample_rate = _rate(sample_rate, "sample_rate")
        if kind not in ("csv", None):
            raise ValueError(f"sample_rate is for a CSV table without a time column; a "
                             f"{_extension(path)} file states its own rate")
    _missing(path)
    if kind is None:
        raise _unknown_extension(path)
    try:
        return Recording._read(path, kind, max_samples, channel, sample_rate, calibration, unit)
    except VandrelError as e:
        text = str(e)
        if ("limit" in text or "MaxSamples" in text) and "max_samples" not in text:
            raise type(e)(f"{text} (read_recording's max_samples sets the limit)") from None
        raise


def _iso_time(time):
    import datetime
    if time is None:
        return ""
    if isinstance(time, str):
        try:
            time = datetime.datetime.fromisoformat(time)
        except ValueError:
            raise ValueError(f"time must be a date and time in ISO 8601 "
                             f"('2026-03-14T09:26:53'), not {time!r}") from None
    if not isinstance(time, datetime.datetime):
        raise ValueError(f"time must be a datetime.datetime or an ISO 8601 text, not {time!r}")
    if time.tzinfo is not None:
        raise ValueError("time must be a local date and time without a time zone: the formats "
                         "hold none")
    return time.isoformat(timespec="seconds" if time.microsecond == 0 else "auto")


def _texts(values, count, what, default):
    if values is None:
        return default
    if isinstance(values, str):
        values = [values]
    values = list(values)
    if not all(isinstance(v, str) for v in values):
        raise ValueError(f"{what} must be texts, not {values!r}")
    if len(values) not in ((1, count) if what == "units" else (count,)):
        raise ValueError(f"{what}: {len(values)} given for {count} channel(s)")
    return values


def write_recording(path, data, sample_rate: float, *, channels=None, units=None,
                    encoding: str = "float32", binary: bool = False, time=None) -> None:
    """Writes a recording in the format its file name's extension selects;
    the file appears under its name only when it is complete (a failure
    leaves a file that was there before untouched).

    data: samples of one channel (1-D) or channels x samples (2-D), real.
    The writers take float32 samples: float64 data are rounded to float32
    first (so encoding='float64' stores float32 values in double-precision
    fields, exactly), and values beyond the float32 range are refused.
    sample_rate: samples per second (Hz), positive.

    Sound files ('.wav', '.flac', ...), universal files ('.uff', '.unv',
    '.uf', '.58', one data set 58 per channel, time response, its response
    node the channel's number and its description (ID line 1) the channel's
    name, by which it reads back) and CSV tables ('.csv': a time column 'time_s' in seconds from 0,
    then each channel as 'name [unit]', every value as the shortest text that
    reads back to the same float32):
    channels: the channel names (unique, not empty; default 'ch1', 'ch2', ...).
    units: the unit of the samples ('g', 'mm/s', 'FS'), one for all channels
    or one per channel. encoding: 'float32' (default), 'float64' (universal
    files: double precision; WAV: IEEE double), 'int16', 'int24', 'int32'
    (sound files only: integers scaled from +-1 full scale; samples beyond
    +-1 are clipped, with a RuntimeWarning counting them; NaN and infinity are
    refused). FLAC holds integers only: 'int16' or 'int24'. CSV tables hold
    'float32' only. binary: a universal file in binary form (58b,
    little-endian, exact bits) instead of text (text single precision keeps
    6 significant digits; 'float64' text keeps every float32 exactly).
    time: the recording's date and time (datetime.datetime without a time
    zone, or ISO 8601 text); sound files (broadcast-wave origination) and
    universal files (ID line 3) keep it, a CSV table has no place for it
    (ValueError).

    '.sgl' and '.bin' (the package's formats, through RecordingWriter): data
    is one record (1-D) or a list of 1-D records, each covering
    len(record) / sample_rate seconds; the other keywords do not apply.

    Raises ValueError for bad arguments or another extension, and
    VandrelError (InOutError) with the writer's message when the file cannot
    be written.
    """
    import os
    import warnings
    path = os.fspath(path)
    rate = _rate(sample_rate, "sample_rate")
    kind = _kind(path)
    ext = _extension(path)
    if kind == "package":
        if ext == ".dat":
            raise ValueError(f"{path}: '.dat' recordings are read, not written; write '.sgl' "
                             f"or '.bin'")
        given = [name for name, value, default in (
            ("channels", channels, None), ("units", units, None),
            ("encoding", encoding, "float32"), ("binary", binary, False), ("time", time, None))
            if value != default]
        if given:
            raise ValueError(f"{', '.join(given)}: not for a {ext} recording, whose records hold "
                             f"one channel of float32 samples")
        if isinstance(data, (list, tuple)) and data and all(np.ndim(r) == 1 for r in data):
            records = list(data)
        elif np.ndim(data) == 1:
            records = [data]
        else:
            raise ValueError(f"a {ext} recording takes one record (1-D data) or a list of 1-D "
                             f"records")
        with RecordingWriter(path) as w:
            for r in records:
                r = np.asarray(r)
                if r.dtype.kind not in "fiub":
                    raise ValueError(f"records must hold real numbers, not dtype {r.dtype}")
                w.write(r, len(r) / rate)
        return
    if kind is None:
        raise _unknown_extension(path, "writes")
    a = np.asarray(data)
    if a.dtype.kind not in "fiub":
        raise ValueError(f"data must hold real numbers, not dtype {a.dtype}")
    if a.ndim == 1:
        a = a[np.newaxis, :]
    if a.ndim != 2 or a.shape[0] < 1:
        raise ValueError("data must be one channel (1-D) or channels x samples (2-D)")
    if a.shape[1] < 1:
        raise ValueError("data holds no samples")
    count = a.shape[0]
    names = _texts(channels, count, "channels", [f"ch{k + 1}" for k in range(count)])
    unit_list = _texts(units, count, "units", [""])
    if encoding not in ENCODINGS:
        raise ValueError(f"encoding must be one of {', '.join(ENCODINGS)}, not {encoding!r}")
    if not isinstance(binary, bool):
        raise ValueError(f"binary must be True or False, not {binary!r}")
    if binary and kind != "uff":
        raise ValueError("binary is for universal files (58b)")
    integer = encoding.startswith("int")
    if integer and kind != "sound":
        raise ValueError(f"encoding {encoding!r}: integer samples are for sound files; a "
                         f"{'universal file' if kind == 'uff' else 'CSV table'} holds floats")
    if kind == "csv" and encoding != "float32":
        raise ValueError("a CSV table holds float32 samples as their shortest text: encoding "
                         "must be 'float32'")
    if kind == "csv" and time is not None:
        raise ValueError("a CSV table holds no date and time (its time column counts seconds "
                         "from 0): leave time out")
    if ext.lower() == ".flac" and encoding not in ("int16", "int24"):
        raise ValueError("FLAC holds integer samples: encoding must be 'int16' or 'int24'")
    with np.errstate(over="ignore", invalid="ignore"):
        a32 = np.ascontiguousarray(a, dtype=np.float32)
    beyond = np.isfinite(a) & ~np.isfinite(a32)
    if beyond.any():
        k = int(np.argmax(beyond.any(axis=1)))
        raise ValueError(f"channel {names[k]!r} holds values beyond the float32 range")
    if integer:
        finite = np.isfinite(a32)
        if not finite.all():
            k = int(np.argmax(~finite.all(axis=1)))
            raise ValueError(f"channel {names[k]!r} holds NaN or infinity, which integer samples "
                             f"cannot hold: write a float encoding")
    clipped = _vandrel._write_channels(path, a32, names, unit_list, rate,
                                       ENCODINGS.index(encoding), binary, _iso_time(time))
    if clipped:
        warnings.warn(f"{path}: {clipped} samples beyond full scale (+-1) clipped to it "
                      f"({encoding})", RuntimeWarning, stacklevel=2)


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
