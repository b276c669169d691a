"""Vandrel signal analysis for numpy arrays."""

from dataclasses import dataclass
from datetime import datetime
from os import PathLike
from typing import Any, Dict, Iterator, List, NamedTuple, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

from ._vandrel import (ConvertError as ConvertError, Fir as Fir, InOutError as InOutError,
                       ListError as ListError, MathError as MathError, ReadError as ReadError,
                       RecordingWriter as RecordingWriter, VandrelError as VandrelError,
                       VandrelWarning as VandrelWarning,
                       register_form_classes as register_form_classes, save_setup as save_setup)
# --- component classes, written by tools/make_stubs.py from the class table ---
from ._vandrel import Component as Component
from ._vandrel import Alarm as Alarm
from ._vandrel import AlarmMonitor as AlarmMonitor
from ._vandrel import AmpltAnalysis as AmpltAnalysis
from ._vandrel import AmpltEvent as AmpltEvent
from ._vandrel import Analysis as Analysis
from ._vandrel import AnalysisList as AnalysisList
from ._vandrel import AutoCorrAnalysis as AutoCorrAnalysis
from ._vandrel import BandAnalysis as BandAnalysis
from ._vandrel import CRESTAnalysis as CRESTAnalysis
from ._vandrel import EnvelopeAnalysis as EnvelopeAnalysis
from ._vandrel import Events as Events
from ._vandrel import FFTAnalysis as FFTAnalysis
from ._vandrel import FFTList as FFTList
from ._vandrel import FIRAnalysis as FIRAnalysis
from ._vandrel import FIRFilterAnalysis as FIRFilterAnalysis
from ._vandrel import FIRList as FIRList
from ._vandrel import FileStoring as FileStoring
from ._vandrel import FileStoringList as FileStoringList
from ._vandrel import KurtosisAnalysis as KurtosisAnalysis
from ._vandrel import MeanAnalysis as MeanAnalysis
from ._vandrel import MeasuringPoint as MeasuringPoint
from ._vandrel import MomentAnalysis as MomentAnalysis
from ._vandrel import PEAKAnalysis as PEAKAnalysis
from ._vandrel import RMSAnalysis as RMSAnalysis
from ._vandrel import SValueAnalysis as SValueAnalysis
from ._vandrel import SeverityAnalysis as SeverityAnalysis
from ._vandrel import Signal as Signal
from ._vandrel import SignalGeneration as SignalGeneration
from ._vandrel import SignalList as SignalList
from ._vandrel import SkewnessAnalysis as SkewnessAnalysis
from ._vandrel import SklopAnaliz as SklopAnaliz
from ._vandrel import SpectrumPoint as SpectrumPoint
from ._vandrel import StdDevAnalysis as StdDevAnalysis
from ._vandrel import Storings as Storings
from ._vandrel import TimeAnalysis as TimeAnalysis
from ._vandrel import TimeList as TimeList
from ._vandrel import TimePoint as TimePoint
from ._vandrel import WelchAnalysis as WelchAnalysis
# --- end of the component classes ---

_Array = npt.NDArray[np.float32]
_Path = Union[str, "PathLike[str]"]

WINDOWS: Tuple[str, ...]
KINDS: Tuple[str, ...]
FILTER_KINDS: Tuple[str, ...]
ALARM_LEVELS: Tuple[str, ...]

@dataclass(frozen=True)
class Spectrum:
    frequencies: _Array
    levels: _Array
    phases: _Array
    window: str
    quantity: str
    line_spacing: float
    n_fft: int
    averages: int
    db: Optional[str]
    db_span: int
    scale: float
    phase_convention: str = ...
    db_reference: Optional[str] = ...
    line_0: str = ...
    def __iter__(self) -> Iterator[_Array]: ...

def spectrum(x: npt.ArrayLike, fs: float, window: Union[str, int] = ..., kind: str = ...,
             scale: float = ..., db: Union[bool, str, None] = ..., averaging: Optional[str] = ...,
             *, decay: int = ..., dc_remove: bool = ..., db_span: int = ...,
             phase: str = ...) -> Spectrum:
    """Amplitude and phase spectrum of x as the package's spectrum analysis computes it."""

def rfft(x: npt.ArrayLike, inverse: bool = ..., layout: str = ..., *, scale: bool = ...) -> np.ndarray:
    """Real FFT of the engine along the last axis (a power of two)."""

def fir(x: npt.ArrayLike, taps: npt.ArrayLike, up: int = ..., down: int = ...) -> _Array:
    """x through the engine's FIR filter (lfilter / upfirdn)."""

def fir_design(kind: str, centre: float, bandwidth: float = ...,
               transitions: Union[float, Tuple[float, float]] = ..., attenuation: float = ...,
               fs: float = ...) -> _Array:
    """Kaiser-window FIR taps as the package's FIR filter designs them."""

def uniform(n: int, seed: float = ..., low: float = ..., high: float = ...) -> _Array: ...
def gauss(n: int, seed: float = ..., mean: float = ..., std: float = ...) -> _Array: ...

class Record(NamedTuple):
    data: _Array
    span: float
    fs: float

DEFAULT_MAX_SAMPLES: int
ENCODINGS: Tuple[str, ...]

_Channel = Union[str, int]

class Recording:
    """The channels of a sound file, universal file or CSV table."""
    @property
    def path(self) -> str: ...
    @property
    def format(self) -> str: ...
    @property
    def channels(self) -> Tuple[str, ...]: ...
    @property
    def units(self) -> Tuple[str, ...]: ...
    @property
    def sample_rates(self) -> Tuple[Optional[float], ...]: ...
    @property
    def sample_rate(self) -> float: ...
    @property
    def starts(self) -> Tuple[float, ...]: ...
    @property
    def times(self) -> Tuple[Optional[str], ...]: ...
    @property
    def time(self) -> Optional[str]: ...
    @property
    def facts(self) -> Tuple[List[Tuple[str, str]], ...]: ...
    @property
    def refusals(self) -> Tuple[Optional[str], ...]: ...
    @property
    def fault_counts(self) -> Tuple[int, ...]: ...
    @property
    def data(self) -> np.ndarray:
        """channels x samples; ValueError when the channels differ in length, abscissa or dtype."""
    def index(self, channel: _Channel) -> int: ...
    def __getitem__(self, channel: _Channel) -> np.ndarray: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[np.ndarray]: ...
    def __array__(self, dtype: Any = ..., copy: Optional[bool] = ...) -> np.ndarray: ...
    def abscissa(self, channel: _Channel) -> npt.NDArray[np.float64]: ...

def read_recording(path: _Path, *, max_samples: int = ..., channel: Optional[_Channel] = ...,
                   sample_rate: Optional[float] = ...,
                   calibration: Union[None, float, Dict[_Channel, float]] = ...,
                   unit: Union[None, str, Dict[_Channel, str]] = ...
                   ) -> Union[List[Record], Recording]:
    """A .sgl, .bin or .dat recording as a list of records; a sound file,
    universal file or CSV table as a Recording. A record or channel declaring
    more than max_samples samples (default 2**26) is refused."""

def write_recording(path: _Path, data: Union[npt.ArrayLike, Sequence[npt.ArrayLike]],
                    sample_rate: float, *, channels: Optional[Sequence[str]] = ...,
                    units: Union[None, str, Sequence[str]] = ..., encoding: str = ...,
                    binary: bool = ..., time: Union[None, str, datetime] = ...) -> None:
    """Writes a recording in the format its extension selects."""

class Indicators(NamedTuple):
    mean: float
    std: float
    rms: float
    peak: float
    crest: float

def indicators(x: npt.ArrayLike) -> Indicators: ...
def mean(x: npt.ArrayLike) -> float: ...
def std(x: npt.ArrayLike) -> float: ...
def rms(x: npt.ArrayLike) -> float: ...
def peak(x: npt.ArrayLike) -> float: ...
def crest(x: npt.ArrayLike) -> float: ...
def alarm_level(value: float, warning: float, alarm: float) -> str:
    """'green', 'yellow' or 'red'; 'fault' for a NaN or infinite value; ValueError for warning > alarm."""
def engine_build() -> str: ...
def load_setup(path: _Path) -> Component:
    """The root component of a saved form; it owns the rest of the tree."""
