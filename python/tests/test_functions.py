"""The array functions against numpy and scipy on random inputs."""

import math
import os
import warnings

import numpy as np
import pytest
import scipy.signal
import scipy.stats

import vandrel


# ---------------------------------------------------------------------------
# Real FFT


@pytest.mark.parametrize("order", list(range(0, 17)))
def test_rfft_matches_numpy(rng, order):
    n = 1 << order
    x = rng.standard_normal(n)
    ref = np.fft.rfft(x)
    got = vandrel.rfft(x, layout="complex")
    assert got.dtype == np.complex64 and got.shape == ref.shape
    scale = max(1.0, np.sqrt(n))
    assert np.linalg.norm(got - ref) / (np.linalg.norm(ref) + 1e-30) < 2e-6 * max(1, order)
    # The packed and permuted layouts hold the same numbers.
    pack = vandrel.rfft(x.astype(np.float32))
    perm = vandrel.rfft(x, layout="perm")
    assert pack.dtype == np.float32 and pack.shape == (n,)
    if n >= 2:
        assert pack[0] == perm[0] and pack[-1] == perm[1]
        np.testing.assert_array_equal(pack[1:-1], perm[2:])
    np.testing.assert_allclose(pack[0], ref[0].real, atol=1e-5 * scale)


def test_rfft_inverse_is_the_scaled_plus_kernel(rng):
    x = rng.standard_normal((3, 256))
    ref = np.conj(np.fft.rfft(x, axis=-1))
    got = vandrel.rfft(x, inverse=True, layout="complex")
    np.testing.assert_allclose(got, ref / 256, atol=1e-6)
    unscaled = vandrel.rfft(x, inverse=True, layout="complex", scale=False)
    np.testing.assert_allclose(unscaled, ref, atol=2e-4)


def test_rfft_rows_and_views(rng):
    x = rng.standard_normal((4, 64)).astype(np.float32)
    rows = vandrel.rfft(x)
    for r in range(4):
        np.testing.assert_array_equal(rows[r], vandrel.rfft(x[r]))
    # A strided view is copied, not misread.
    np.testing.assert_array_equal(vandrel.rfft(x[:, ::2]), vandrel.rfft(np.ascontiguousarray(x[:, ::2])))


@pytest.mark.parametrize("bad", [np.zeros(0), np.zeros(3), np.zeros(1000), np.zeros(()), ])
def test_rfft_refuses_lengths(bad):
    with pytest.raises(ValueError):
        vandrel.rfft(bad)


def test_rfft_refuses_complex_and_layouts():
    with pytest.raises(TypeError):
        vandrel.rfft(np.zeros(8, dtype=complex))
    with pytest.raises(TypeError):
        vandrel.rfft(["a", "b"])
    with pytest.raises(ValueError):
        vandrel.rfft(np.zeros(8), layout="halfcomplex")


# ---------------------------------------------------------------------------
# FIR filtering


@pytest.mark.parametrize("ntaps,n", [(1, 17), (7, 100), (32, 1000), (129, 4097)])
def test_fir_matches_lfilter(rng, ntaps, n):
    taps = rng.standard_normal(ntaps)
    x = rng.standard_normal(n)
    got = vandrel.fir(x, taps)
    assert got.dtype == np.float32 and got.shape == (n,)
    ref = scipy.signal.lfilter(taps, 1.0, x)
    np.testing.assert_allclose(got, ref, atol=2e-5 * np.sqrt(ntaps))


@pytest.mark.parametrize("up,down", [(1, 2), (2, 1), (3, 2), (2, 3), (4, 5), (5, 1)])
def test_fir_resampling_matches_upfirdn(rng, up, down):
    taps = rng.standard_normal(23)
    x = rng.standard_normal(301)
    got = vandrel.fir(x, taps, up=up, down=down)
    assert got.shape == ((len(x) // down) * up,)
    ref = scipy.signal.upfirdn(taps, x, up, down)[: len(got)]
    np.testing.assert_allclose(got, ref, atol=5e-5)


@pytest.mark.parametrize("up,down", [(1, 1), (3, 2), (1, 4)])
def test_fir_stream_in_blocks_equals_one_block(rng, up, down):
    taps = rng.standard_normal(17).astype(np.float32)
    x = rng.standard_normal(1000).astype(np.float32)
    whole = vandrel.Fir(taps, up, down).process(x)
    f = vandrel.Fir(taps, up, down)
    cuts = [0, 1, 2, 7, 8, 333, 334, 990, 1000]
    parts = [f(x[a:b]) for a, b in zip(cuts, cuts[1:])]
    np.testing.assert_array_equal(np.concatenate(parts), whole)
    assert f.pending == len(x) % down
    f.reset()
    np.testing.assert_array_equal(f(x), whole)


def test_fir_sample_by_sample(rng):
    taps = rng.standard_normal(9)
    x = rng.standard_normal(50).astype(np.float32)
    f = vandrel.Fir(taps)
    ys = np.array([f.sample(v) for v in x], dtype=np.float32)
    np.testing.assert_array_equal(ys, vandrel.fir(x, taps))
    with pytest.raises(ValueError):
        vandrel.Fir(taps, up=2).sample(1.0)


@pytest.mark.parametrize("kwargs", [dict(taps=[]), dict(taps=[[1.0, 2.0]]), dict(up=0),
                                    dict(down=-1), dict(up=2, up_phase=2),
                                    dict(down=3, down_phase=-1)])
def test_fir_refuses_bad_setups(kwargs):
    args = dict(taps=[1.0, 0.5])
    args.update(kwargs)
    with pytest.raises(ValueError):
        vandrel.Fir(**args)


def test_fir_phases_follow_the_positions(rng):
    taps = rng.standard_normal(12)
    x = rng.standard_normal(64)
    # Input k at k*up + up_phase, outputs at down_phase + j*down.
    up, down, up_phase, down_phase = 3, 2, 1, 1
    got = vandrel.Fir(taps, up, down, up_phase, down_phase).process(x)
    stuffed = np.zeros(len(x) * up)
    stuffed[up_phase::up] = x
    ref = scipy.signal.lfilter(taps, 1.0, stuffed)[down_phase::down][: len(got)]
    np.testing.assert_allclose(got, ref, atol=5e-5)


# ---------------------------------------------------------------------------
# FIR design


def test_fir_design_length_and_response():
    fs = 1024.0
    taps = vandrel.fir_design("lowpass", 100, 50, 10, attenuation=60, fs=fs)
    # Kaiser's estimate for 60 dB over a 10 Hz band at fN = 512, made even.
    assert taps.dtype == np.float32 and len(taps) == 372
    w, h = scipy.signal.freqz(taps, worN=8192, fs=fs)
    mag = np.abs(h)
    assert np.all(np.abs(mag[w <= 120] - 1) < 2e-3)
    assert 20 * np.log10(mag[w >= 140].max()) < -57


@pytest.mark.parametrize("kind,centre,bw,pass_band,stop_bands", [
    ("highpass", 300, 100, (260, 500), [(0, 230)]),
    ("bandpass", 250, 100, (205, 295), [(0, 170), (330, 512)]),
    ("bandstop", 250, 100, [(0, 170), (330, 512)], [(205, 295)]),
])
def test_fir_design_kinds(kind, centre, bw, pass_band, stop_bands):
    taps = vandrel.fir_design(kind, centre, bw, 20, attenuation=50, fs=1024)
    w, h = scipy.signal.freqz(taps, worN=8192, fs=1024)
    mag = np.abs(h)
    for lo, hi in (pass_band if isinstance(pass_band, list) else [pass_band]):
        band = (w >= lo) & (w <= hi)
        assert np.all(np.abs(mag[band] - 1) < 1e-2)
    for lo, hi in stop_bands:
        band = (w >= lo) & (w <= hi)
        assert 20 * np.log10(mag[band].max()) < -46


@pytest.mark.parametrize("args,kwargs,message", [
    (("comb", 1, 1, 1), {}, "unknown filter kind"),
    (("lowpass", -1, 0.1, 0.1), {}, "not negative"),
    (("lowpass", 0.5, 0.1, 0.1), dict(attenuation=0), "attenuation"),
    (("lowpass", 0.5, 0.1, 0.1), dict(fs=float("nan")), "fs"),
    (("lowpass", 600, 0, 10), dict(fs=1024), "fs/2"),
    # No transition band: a single tap, which is no low-pass filter.
    (("lowpass", 100, 0, 0), dict(fs=1024), "transition band wider than 0"),
    (("bandstop", 100, 20, (0, 0)), dict(fs=1024), "transition band wider than 0"),
    # 0.05 Hz at 1024 Hz for 60 dB needs about 74000 taps.
    (("lowpass", 100, 0, 0.05), dict(fs=1024), "more than 5000 taps"),
    (("bandpass", 100, 20, (10, 1e-3)), dict(fs=1024, attenuation=100), "more than 5000 taps"),
    # A transition beyond fs/2 would be cut short by the design.
    (("lowpass", 400, 100, 100), dict(fs=1024), "within 0 .. fs/2"),
])
def test_fir_design_refusals(args, kwargs, message):
    with pytest.raises(ValueError, match=message):
        vandrel.fir_design(*args, **kwargs)


def test_fir_design_for_a_signal_sampled_once_a_second():
    # fs/2 = 0.5 Hz: a 0.1 Hz low-pass keeps its band and meets 60 dB.
    taps = vandrel.fir_design("lowpass", 0.1, 0, 0.05, attenuation=60, fs=1.0)
    w, h = scipy.signal.freqz(taps.astype(np.float64), worN=8192, fs=1.0)
    mag = np.abs(h)
    assert np.all(np.abs(mag[w <= 0.1] - 1) < 2e-3)
    assert 20 * np.log10(mag[w >= 0.15].max()) < -58


# ---------------------------------------------------------------------------
# Generators


def test_uniform_statistics_and_seeds():
    x = vandrel.uniform(200000, seed=7, low=-2, high=3)
    assert x.dtype == np.float32 and x.shape == (200000,)
    assert x.min() >= -2 and x.max() < 3
    assert scipy.stats.kstest(x, "uniform", args=(-2, 5)).pvalue > 1e-4
    np.testing.assert_array_equal(x, vandrel.uniform(200000, seed=7.9, low=-2, high=3))
    assert not np.array_equal(x[:100], vandrel.uniform(100, seed=8, low=-2, high=3))
    assert vandrel.uniform(0).shape == (0,)
    with pytest.raises(ValueError):
        vandrel.uniform(-1)


@pytest.mark.parametrize("call", [lambda: vandrel.uniform(3, seed=float("nan")),
                                  lambda: vandrel.uniform(3, low=2, high=1),
                                  lambda: vandrel.gauss(3, std=-1),
                                  lambda: vandrel.gauss(3, mean=float("inf"))])
def test_generator_refusals(call):
    with pytest.raises(ValueError):
        call()


def test_gauss_statistics_and_seeds():
    x = vandrel.gauss(200000, seed=3, mean=1.5, std=0.5)
    assert scipy.stats.kstest(x, "norm", args=(1.5, 0.5)).pvalue > 1e-4
    np.testing.assert_array_equal(x[:101], vandrel.gauss(101, seed=3, mean=1.5, std=0.5))


# ---------------------------------------------------------------------------
# Spectrum


def _window(name, n):
    i = np.arange(n)
    phi = 2 * np.pi * i / n
    if name == "rectangular":
        return np.ones(n)
    if name == "flattop":
        return 0.2810639 - 0.5208972 * np.cos(phi) + 0.1980399 * np.cos(2 * phi)
    # scipy's periodic windows are the package's.
    return scipy.signal.get_window({"hanning": "hann"}.get(name, name), n, fftbins=True)


def _reference(x, fs, window, kind="peak", scale=1.0, dc_remove=False):
    """The spectrum of x windowed over its own n samples and zero-padded to
    the next power of two N, corrected by N / sum(w); line 0 the
    window-weighted mean."""
    x = np.asarray(x, dtype=np.float64)
    n = len(x)
    N = 1 << max(0, (n - 1).bit_length())
    xp = np.zeros(N)
    xp[:n] = x - (x.mean() if dc_remove else 0.0)
    w = np.zeros(N)
    w[:n] = _window(window, n)
    X = np.fft.rfft(w * xp)
    L = N // 2
    amp = 2.0 / w.sum() * np.abs(X[:L]) * scale
    amp[0] = abs(X[0].real) / w.sum() * scale
    re, im = X[:L].real, -X[:L].imag  # the package's kernel is exp(+2 pi i jk / N)
    with np.errstate(divide="ignore", invalid="ignore"):
        phase = np.where(re == 0, 90.0, np.degrees(np.arctan(im / re)))
    phase[0] = 0.0
    if kind == "rms":
        amp[1:] = amp[1:] / np.sqrt(2)  # a constant's RMS is itself
    elif kind == "power":
        amp = amp ** 2
    return np.arange(L) * fs / N, amp, phase


@pytest.mark.parametrize("window", vandrel.WINDOWS[:6])
@pytest.mark.parametrize("n", [8, 1000, 4096])
def test_spectrum_matches_windowed_numpy(rng, window, n):
    fs = 2000.0
    x = rng.standard_normal(n) + 0.3
    s = vandrel.spectrum(x, fs, window=window)
    f, a, p = _reference(x, fs, window)
    assert s.levels.dtype == np.float32 and s.levels.shape == a.shape
    np.testing.assert_allclose(s.frequencies, f, rtol=1e-6)
    assert s.line_spacing == pytest.approx(fs / s.n_fft)
    assert s.window == window and s.quantity == "peak" and s.averages == 1
    np.testing.assert_allclose(s.levels, a, rtol=1e-4, atol=1e-5 * a.max())
    solid = a > 1e-2 * a.max()
    np.testing.assert_allclose(np.tan(np.radians(s.phases[solid])), np.tan(np.radians(p[solid])),
                               rtol=2e-3, atol=2e-3)


@pytest.mark.parametrize("kind,scale", [("rms", 1.0), ("power", 1.0), ("peak", 2.5), ("rms", 0.5)])
def test_spectrum_kinds_and_scale(rng, kind, scale):
    x = rng.standard_normal(512)
    s = vandrel.spectrum(x, 100.0, window="hanning", kind=kind, scale=scale)
    _, a, _ = _reference(x, 100.0, "hanning", kind, scale)
    np.testing.assert_allclose(s.levels, a, rtol=1e-4, atol=1e-6 * a.max())
    assert s.quantity == kind


def test_spectrum_sine_reads_its_amplitude():
    t = np.arange(1024) / 1024
    f, a, p = vandrel.spectrum(3 * np.sin(2 * np.pi * 50 * t), 1024)
    assert a[50] == pytest.approx(3, rel=1e-5) and f[50] == 50
    s = vandrel.spectrum(3 * np.sin(2 * np.pi * 50 * t), 1024, db="absolute", db_span=60)
    assert s.levels[50] == pytest.approx(0, abs=1e-5) and s.levels.min() >= -60 and s.db == "absolute"
    s = vandrel.spectrum(3 * np.sin(2 * np.pi * 50 * t), 1024, db="relative")
    assert s.levels[50] == pytest.approx(20 * np.log10(3), abs=1e-4)
    assert s.levels.min() >= 20 * np.log10(3) - 120 - 1e-3


def test_spectrum_dc_remove(rng):
    x = rng.standard_normal(256) + 5
    s = vandrel.spectrum(x, 1.0, dc_remove=True)
    _, a, _ = _reference(x, 1.0, "rectangular", dc_remove=True)
    np.testing.assert_allclose(s.levels, a, rtol=1e-4, atol=1e-5)
    assert vandrel.spectrum(np.full(16, 2.0), 1.0).levels[0] == pytest.approx(2)


def test_spectrum_rows_and_averaging(rng):
    x = rng.standard_normal((5, 256))
    per_row = vandrel.spectrum(x, 10.0, window="hamming")
    assert per_row.levels.shape == (5, 128)
    for r in range(5):
        np.testing.assert_array_equal(per_row.levels[r], vandrel.spectrum(x[r], 10.0, window="hamming").levels)
    lin = vandrel.spectrum(x, 10.0, window="hamming", averaging="linear")
    assert lin.averages == 5 and lin.levels.shape == (128,)
    np.testing.assert_allclose(lin.levels, per_row.levels.mean(axis=0), rtol=1e-4, atol=1e-6)
    ex = vandrel.spectrum(x, 10.0, averaging="exponential", decay=2)
    ref = vandrel.spectrum(x[0], 10.0).levels.astype(np.float64)
    for r in range(1, 5):
        ref = (ref + vandrel.spectrum(x[r], 10.0).levels) / 2
    np.testing.assert_allclose(ex.levels, ref, rtol=1e-4, atol=1e-6)
    db = vandrel.spectrum(x, 10.0, window="hamming", averaging="linear", db=True)
    np.testing.assert_allclose(db.levels, np.maximum(20 * np.log10(lin.levels / lin.levels.max()), -120),
                               atol=2e-3)


def test_spectrum_refusals():
    with pytest.raises(ValueError):
        vandrel.spectrum(np.zeros(8), 0.0)
    with pytest.raises(ValueError):
        vandrel.spectrum(np.zeros(0), 1.0)
    with pytest.raises(ValueError):
        vandrel.spectrum(np.zeros(8), 1.0, window="kaiser")
    with pytest.raises(ValueError):
        vandrel.spectrum(np.zeros(8), 1.0, db_span=100)
    with pytest.raises(ValueError):
        vandrel.spectrum(np.zeros((2, 2, 2)), 1.0)
    with pytest.raises(TypeError):
        vandrel.spectrum(np.zeros(8, dtype=complex), 1.0)
    with pytest.raises(ValueError):
        vandrel.spectrum(np.ones(8), 1.0, scale=-1.0)
    with pytest.raises(ValueError):
        vandrel.spectrum(np.ones(8), 1.0, phase="degrees")
    # An all-zero signal has no line above the floor of dB re 1.
    np.testing.assert_array_equal(vandrel.spectrum(np.zeros(8), 1.0, db="relative").levels, -120)


def test_spectrum_result_pickles_and_unpacks(rng):
    import pickle
    s = vandrel.spectrum(rng.standard_normal(64), 8.0, window="hanning")
    f, a, p = s
    t = pickle.loads(pickle.dumps(s))
    np.testing.assert_array_equal(t.levels, a)
    assert t.window == "hanning" and t.n_fft == 64 and t.line_spacing == 0.125


def _scalloping(window, n):
    """The window's response up to half a line (of its own n samples) off a
    tone, relative to its response on it: the least and the most a unit sine
    can read between lines."""
    w = _window(window, n) if window != "exponential" else 0.01 ** (np.arange(n) / (n - 1))
    d = np.linspace(0, 0.5, 51)
    r = np.abs(np.exp(2j * np.pi * np.outer(d, np.arange(n)) / n) @ w) / w.sum()
    return r.min(), r.max()


@pytest.mark.parametrize("n", [1000, 1500, 3000])
@pytest.mark.parametrize("window", vandrel.WINDOWS)
def test_spectrum_unit_sine_reads_one_within_the_scalloping_loss(window, n):
    fs = 1000.0
    f = 123.5 * fs / n  # between two lines of the record's own length
    s = vandrel.spectrum(np.sin(2 * np.pi * f * np.arange(n) / fs), fs, window=window)
    lo, hi = _scalloping(window, n)
    top = s.levels[1:].max()
    assert lo * 0.9998 <= top <= hi * 1.0002
    assert abs(s.frequencies[1 + s.levels[1:].argmax()] - f) <= s.line_spacing


@pytest.mark.parametrize("window", vandrel.WINDOWS)
@pytest.mark.parametrize("kind,mean,expected", [("peak", 1.0, 1.0), ("rms", 1.0, 1.0),
                                                ("power", -2.0, 4.0), ("peak", -0.5, 0.5)])
def test_spectrum_line_zero_is_the_mean_and_not_the_nyquist_term(window, kind, mean, expected):
    s = vandrel.spectrum(np.full(1024, mean), 64.0, window=window, kind=kind)
    assert s.levels[0] == pytest.approx(expected, rel=1e-5)
    assert s.phases[0] == 0
    # A tone at half the rate reads its window-weighted mean at 0 Hz: 0 for
    # every window but the exponential one, which is not symmetric.
    x = np.tile([1.0, -1.0], 512)
    w = _window(window, 1024) if window != "exponential" else 0.01 ** (np.arange(1024) / 1023)
    dc = abs(w @ x) / w.sum()
    nyquist = vandrel.spectrum(x, 64.0, window=window, kind=kind)
    assert nyquist.levels[0] == pytest.approx(dc ** 2 if kind == "power" else dc, abs=1e-6)
    assert dc < 3e-3
    assert "mean" in s.line_0


@pytest.mark.parametrize("kind,db,reference,level", [
    ("power", "relative", "1 unit^2", 10 * np.log10(9)),
    ("peak", "relative", "1 unit", 20 * np.log10(3)),
    ("rms", "relative", "1 unit", 20 * np.log10(3 / np.sqrt(2))),
    ("power", "absolute", "strongest line", 0.0),
])
def test_spectrum_decibels_name_their_reference(kind, db, reference, level):
    t = np.arange(1024) / 1024
    s = vandrel.spectrum(3 * np.sin(2 * np.pi * 50 * t) + 1.5, 1024, kind=kind, db=db, db_span=90)
    assert s.db_reference == reference
    assert s.levels[50] == pytest.approx(level, abs=1e-4)
    # The mean of 1.5: 1.5 or 2.25, relative to the sine's line.
    mean = 1.5 ** 2 if kind == "power" else 1.5
    tone = {"peak": 3, "rms": 3 / np.sqrt(2), "power": 9}[kind]
    factor = 10 if kind == "power" else 20
    assert s.levels[0] - s.levels[50] == pytest.approx(factor * np.log10(mean / tone), abs=1e-4)
    assert s.levels.min() >= s.levels.max() - 90 - 1e-3


@pytest.mark.parametrize("window", ["rectangular", "hanning", "blackman"])
def test_spectrum_four_quadrant_phase_is_numpys_angle(rng, window):
    n = 512
    j = np.arange(n)
    signals = [np.cos(2 * np.pi * 10 * j / n + 2.5) - 0.25,
               -np.sin(2 * np.pi * 33 * j / n) + 0.5 * np.cos(2 * np.pi * 70 * j / n - 1),
               rng.standard_normal(n)]
    for x in signals:
        s = vandrel.spectrum(x, 100.0, window=window, phase="four-quadrant")
        assert s.phase_convention == "four-quadrant"
        X = np.fft.rfft(_window(window, n) * x)[:n // 2]
        want = np.angle(X, deg=True)
        solid = np.abs(X) > 1e-3 * n
        d = (s.phases - want + 180) % 360 - 180
        np.testing.assert_allclose(d[solid], 0, atol=2e-3)
    arctan = vandrel.spectrum(-np.cos(2 * np.pi * 10 * j / n), 100.0, window=window)
    assert arctan.phase_convention == "arctan" and abs(arctan.phases[10]) < 1e-3


@pytest.mark.parametrize("bad", [np.nan, np.inf, -np.inf])
def test_spectrum_of_a_faulty_signal_raises(bad):
    x = np.ones(100)
    x[17] = bad
    with pytest.raises(ValueError, match="NaN or infinity"):
        vandrel.spectrum(x, 10.0)
    with pytest.raises(ValueError, match="row 1, sample 17"):
        vandrel.spectrum(np.vstack([np.ones(100), x]), 10.0, averaging="linear")


def test_spectrum_of_one_sample_has_no_lines():
    s = vandrel.spectrum([1.0], 1.0)
    assert s.levels.shape == (0,) and s.n_fft == 1


# ---------------------------------------------------------------------------
# Indicators and alarms


def test_indicators_match_numpy(rng):
    x = rng.standard_normal(10001) * 2 + 0.7
    ind = vandrel.indicators(x)
    x32 = x.astype(np.float32).astype(np.float64)
    m = x32.mean()
    assert ind.mean == pytest.approx(m, rel=1e-4)
    assert ind.std == pytest.approx(x32.std(ddof=1), rel=1e-4)
    assert ind.rms == pytest.approx(np.sqrt(np.mean(x32 ** 2)), rel=1e-4)
    pk = max(x32.max() - m, m - x32.min())
    assert ind.peak == pytest.approx(pk, rel=1e-4)
    assert ind.crest == pytest.approx(pk / x32.std(ddof=1), rel=1e-4)
    assert vandrel.mean(x) == ind.mean and vandrel.crest(x) == ind.crest
    assert vandrel.crest(np.ones(4)) == 0  # the package's rule for a zero deviation


def _numpy_indicators(x):
    """The five indicators by numpy in float32 arithmetic, as the package
    computes them; a spread or peak about a mean that is no number is none."""
    x = np.asarray(x, dtype=np.float32)
    with np.errstate(all="ignore"), warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        m = np.mean(x, dtype=np.float32)
        sd = np.std(x, ddof=1, dtype=np.float32) if np.isfinite(m) else np.nan
        rms = np.sqrt(np.mean(np.square(x), dtype=np.float32))
        pk = max(x.max() - m, m - x.min()) if x.size and np.isfinite(m) else np.nan
        crest = abs(pk / sd) if np.isfinite(pk) and np.isfinite(sd) else np.nan
        return m, sd, rms, pk, crest


@pytest.mark.parametrize("x, warns", [
    ([], True),                             # numpy: NaN with a RuntimeWarning
    ([2.5], True),                          # std of one sample (ddof=1): NaN
    ([1.0, np.nan, 2.0], False),            # NaN samples: NaN, never mean 0
    ([1.0, np.inf, 2.0], False),            # mean inf, no spread about it
    ([1.0, np.inf, -np.inf], False),
    ([3e38, 3e38, -3e38, 1.0], False),      # finite samples, an overflowing sum
    ([3e38, -3e38, 3e38, -3e38], False),    # a finite mean, overflowing squares
])
def test_indicators_of_few_or_non_finite_samples_follow_numpy(x, warns):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        ind = vandrel.indicators(x)
    assert any(issubclass(w.category, RuntimeWarning) for w in caught) == warns
    for name, got, want in zip(ind._fields, ind, _numpy_indicators(x)):
        if np.isfinite(want):
            assert got == pytest.approx(want, rel=1e-5), name
        else:
            assert (np.isnan(got) and np.isnan(want)) or got == want, (name, got, want)


def test_empty_indicators_warn_like_numpy():
    for f in (vandrel.mean, vandrel.std, vandrel.rms, vandrel.peak, vandrel.crest):
        with pytest.warns(RuntimeWarning, match="no samples"):
            assert np.isnan(f([]))
    with warnings.catch_warnings():
        warnings.simplefilter("error", RuntimeWarning)
        with pytest.raises(RuntimeWarning):
            vandrel.rms(np.array([], dtype=np.float32))


@pytest.mark.parametrize("value, warning, alarm, level", [
    (0.1, 0.5, 1.0, "green"),
    (0.5, 0.5, 1.0, "yellow"),      # a threshold reached counts
    (0.99, 0.5, 1.0, "yellow"),
    (1.0, 0.5, 1.0, "red"),
    (1.0, 1.0, 1.0, "red"),         # equal thresholds: no yellow
    (-1e30, -5.0, 0.0, "green"),
    (np.nan, 0.5, 1.0, "fault"),    # no measurement is no green machine
    (np.inf, 0.5, 1.0, "fault"),
    (-np.inf, 0.5, 1.0, "fault"),
])
def test_alarm_level(value, warning, alarm, level):
    assert vandrel.alarm_level(value, warning, alarm) == level


@pytest.mark.parametrize("warning, alarm, match", [
    (5.0, 1.0, "lies above alarm"),
    (np.nan, 1.0, "finite"),
    (0.5, np.inf, "finite"),
    (0.5, 1e39, "finite"),          # beyond float32
])
def test_alarm_level_refuses_misconfigured_thresholds(warning, alarm, match):
    with pytest.raises(ValueError, match=match):
        vandrel.alarm_level(0.7, warning, alarm)


def test_engine_build_is_named():
    assert vandrel.engine_build() in ("generic", "avx2", "avx512")
