"""The component layer: properties, runs against the array functions and
numpy, and ownership that neither dangles nor frees twice."""

import concurrent.futures
import gc
import warnings

import numpy as np
import pytest
import scipy.signal

import vandrel


def _point(cls, samples, span):
    p = cls()
    p.Length = len(samples)
    p.SampleTime = span
    p.time_signal = samples
    return p


# ---------------------------------------------------------------------------
# Properties and runs


def test_published_properties_round_trip():
    a = vandrel.FFTAnalysis(name="Spec1")
    assert a.Name == "Spec1" and a.ClassName == "TFFTAnalysis"
    assert a.Window == "wtRectangular" and a.ScaleFactor == 1.0 and a.ExponentialDecay == 5
    a.Window = "hanning"
    assert a.Window == "wtHanning"
    a.Window = 3
    assert a.Window == "wtFlatTop"
    a.SpectrumType = "atRMS"
    a.ExponentialDecay = 0  # stored as 1 by the setter
    assert a.ExponentialDecay == 1
    assert a.get_property("SpectrumType") == "atRMS"
    assert "LogDBSpan" in a.property_names()
    with pytest.raises(ValueError):
        a.Window = "kaiser"
    with pytest.raises(ValueError):
        a.Window = 7
    with pytest.raises(TypeError):
        a.MPoint = vandrel.TimePoint()
    with pytest.raises(AttributeError):
        a.get_property("NoSuchThing")
    for bad in ("2", None):
        with pytest.raises(TypeError):
            a.ScaleFactor = bad
    with pytest.raises(TypeError):
        a.Logarithmic = "yes"
    with pytest.raises(ValueError):
        vandrel.FIRAnalysis().UpSample = 2**40
    with pytest.raises(vandrel.VandrelError):
        a.Name = "not an identifier"


def test_spectrum_analysis_equals_the_array_function(rng):
    x = rng.standard_normal(2048).astype(np.float32)
    p = _point(vandrel.SpectrumPoint, x, 2.0)
    a = vandrel.FFTAnalysis()
    a.MPoint = p
    a.Window = "wtBlackman"
    a.SpectrumType = "atPower"
    # What the array function sets: line 0 the mean, the window over the
    # record's own samples.
    a.DCLine = True
    a.RecordLength = len(x)
    a.AnalyzeData()
    s = vandrel.spectrum(x, 1024.0, window="blackman", kind="power")
    np.testing.assert_array_equal(p.amplitudes, s.levels)
    np.testing.assert_array_equal(p.phases, s.phases)
    np.testing.assert_allclose(p.frequencies, s.frequencies)
    assert p.signal_range == pytest.approx((x.min(), x.max()))
    assert not a.Dirty


def test_scalar_chain_and_alarm(rng):
    x = rng.standard_normal(999) * 3 + 1
    p = _point(vandrel.TimePoint, x, 1.0)
    t = vandrel.TimeAnalysis()
    t.MPoint = p
    t.AnalyzeData()  # stores the extremes the peak analysis reads
    mean, std, rms, peak, crest = (vandrel.MeanAnalysis(), vandrel.StdDevAnalysis(), vandrel.RMSAnalysis(),
                                   vandrel.PEAKAnalysis(), vandrel.CRESTAnalysis())
    mean.MPoint = p
    std.MeanAnalysis = rms.MeanAnalysis = peak.MeanAnalysis = mean
    crest.PeakAnalysis, crest.RMSAnalysis = peak, std
    for a in (mean, std, rms, peak, crest):
        a.AnalyzeData()
    ref = vandrel.indicators(x)
    assert (mean.Value, std.Value, rms.Value, peak.Value, crest.Value) == pytest.approx(tuple(ref), rel=1e-6)
    assert std.Value == pytest.approx(np.std(x.astype(np.float32), ddof=1), rel=1e-4)
    al = vandrel.Alarm()
    al.Warning, al.Alarm, al.Value = 1.0, 2.0, rms.Value
    al.CalcAlarms()
    assert al.AlarmLevel == "al" + vandrel.alarm_level(rms.Value, 1.0, 2.0).capitalize()


def test_fir_component_filters_like_lfilter(rng):
    x = rng.standard_normal(1024).astype(np.float32)
    p = _point(vandrel.TimePoint, x, 1.0)
    f = vandrel.FIRAnalysis()
    f.MPoint = p
    f.CenterFrequency = 100
    f.Bandwidth = 50
    f.TransitionBW1 = 10
    assert f.FilterType == "ftLowPass" and f.FilterLength == 372 and f.Initialized
    taps = f.taps
    np.testing.assert_array_equal(taps, vandrel.fir_design("lowpass", 100, 50, 10, fs=1024))
    f.ProcessData()
    np.testing.assert_allclose(p.time_signal, scipy.signal.lfilter(taps.astype(np.float64), 1, x), atol=2e-5)


@pytest.mark.parametrize("up,down", [(4, 1), (3, 2)])
def test_fir_component_resamples_keeping_band_and_level(up, down):
    # 50 Hz and 300 Hz at 1024 Hz for 2 s; a 100 Hz low-pass stopping from
    # 150 Hz, in Hz of the signal whatever the resampling.
    t = np.arange(2048) / 1024
    x = (np.sin(2 * np.pi * 50 * t) + np.sin(2 * np.pi * 300 * t)).astype(np.float32)
    p = _point(vandrel.TimePoint, x, 2.0)
    f = vandrel.FIRAnalysis()
    f.MPoint = p
    f.UpSample, f.DownSample = up, down
    f.CenterFrequency = 100
    f.TransitionBW1 = 50
    f.ProcessData()
    y = np.asarray(p.time_signal, dtype=np.float64)
    n = len(y) // 2  # the second second, long past the filter's start-up
    assert len(y) == 2048 * up // down
    spectrum = 2 * np.abs(np.fft.rfft(y[n:])) / n  # one line per Hz
    assert spectrum[50] == pytest.approx(1.0, abs=0.01)
    assert 20 * np.log10(spectrum[300]) < -55


def test_signal_generator_writes_a_sine():
    p = vandrel.TimePoint()
    p.Length, p.SampleTime = 1000, 1.0
    g = vandrel.Signal()
    g.MPoint = p
    g.SignalType = "stSine"
    g.SA1, g.SF1 = 2.0, 5.0
    g.ProcessData()
    assert not g.ParameterError
    t = np.arange(1000) / 1000
    np.testing.assert_allclose(p.time_signal, 2 * np.sin(2 * np.pi * 5 * t), atol=1e-4)


def test_file_reader_and_list(tmp_path, rng):
    path = tmp_path / "two.bin"
    recs = [rng.standard_normal(300).astype(np.float32), rng.standard_normal(512).astype(np.float32)]
    with vandrel.RecordingWriter(path) as w:
        for r in recs:
            w.write(r, 0.5)
    lst = vandrel.FileStoringList()
    p = vandrel.SpectrumPoint()
    reader = lst.AddStorage(p)
    assert len(lst) == 1 and lst[0] is reader and reader.MPoint is p
    reader.FileName = str(path)
    reader.LoadFile()
    assert reader.RecordCount == 2
    lst.ProcessRecord(1)
    assert reader.PlayedCount == 300 and p.Length == 512
    np.testing.assert_array_equal(p.time_signal[:300], recs[0])
    assert not p.time_signal[300:].any()


def test_package_messages_become_warnings(tmp_path):
    bad = tmp_path / "bad.sgl"
    bad.write_text("12\nabc\n1;2\n\n")
    r = vandrel.FileStoring()
    r.MPoint = vandrel.TimePoint()
    r.FileName = str(bad)
    with pytest.warns(vandrel.VandrelWarning, match="The input file format is invalid!"):
        r.LoadFile()
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(vandrel.VandrelWarning):
            r.LoadFile()


# ---------------------------------------------------------------------------
# Ownership


def test_references_keep_their_targets_and_identity():
    a = vandrel.FFTAnalysis()
    p = vandrel.SpectrumPoint(name="P")
    a.MPoint = p
    assert a.MPoint is p
    del p
    gc.collect()
    assert a.MPoint.Name == "P"
    a.MPoint = None
    assert a.MPoint is None


def test_owned_components_keep_their_owner():
    root = vandrel.Component(name="Root")
    p = vandrel.SpectrumPoint(root, "Point1")
    assert p.Owner is root and root.FindComponent("point1") is p and root.Components == [p]
    del root
    gc.collect()
    assert p.alive and p.Owner.Name == "Root"


def test_collection_members():
    lst = vandrel.FFTList()
    own = vandrel.FFTAnalysis()
    lst.Add(own)
    made = lst.AddAnalysis(vandrel.SpectrumPoint())
    assert len(lst) == 2 and lst[-1] is made and made.Owner is lst
    lst.SetWindow("wtHamming")
    assert own.Window == made.Window == "wtHamming"
    lst.Delete(0)  # leaves the list, not destroyed: Python's again
    del lst
    gc.collect()
    assert own.alive and made.alive
    with pytest.raises(IndexError):
        vandrel.FFTList()[0]


def test_a_component_destroyed_by_the_package_is_dead_not_dangling():
    holder = vandrel.Component()
    reader = vandrel.FileStoring(holder)
    lst = vandrel.FileStoringList()
    lst.Add(reader)  # owned by holder, destroyed by the list with itself
    del lst
    gc.collect()
    assert not reader.alive
    with pytest.raises(ReferenceError):
        reader.LoadFile()
    assert "destroyed" in repr(reader)


def test_form_round_trip(tmp_path):
    root = vandrel.Component(name="Form1")
    p = vandrel.SpectrumPoint(root, "Point1")
    p.SensorUnits = "mm/s"
    a = vandrel.FFTAnalysis(root, "Spectrum1")
    a.MPoint = p
    a.Window = "wtHanning"
    path = tmp_path / "setup.vfm"
    vandrel.save_setup(root, path)
    loaded = vandrel.load_setup(path)
    assert loaded is not root and loaded.Name == "Form1"
    fft = loaded.FindComponent("Spectrum1")
    del loaded
    gc.collect()
    assert fft.Window == "wtHanning" and fft.MPoint.SensorUnits == "mm/s"
    assert fft.MPoint.Name == "Point1"
    bad = tmp_path / "bad.vfm"
    bad.write_text("object Form1: TComponent\n  object X: TNoSuchClass\n  end\nend\n")
    with pytest.raises(vandrel.VandrelError):
        vandrel.load_setup(bad)
    with pytest.raises(vandrel.InOutError):
        vandrel.load_setup(tmp_path / "missing.vfm")


# ---------------------------------------------------------------------------
# Threads


def test_array_functions_run_in_parallel_threads(rng):
    xs = [rng.standard_normal(1 << 14) for _ in range(8)]
    want = [vandrel.spectrum(x, 100.0, window="hanning").levels for x in xs]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        got = list(pool.map(lambda x: vandrel.spectrum(x, 100.0, window="hanning").levels, xs))
    for g, w in zip(got, want):
        np.testing.assert_array_equal(g, w)
