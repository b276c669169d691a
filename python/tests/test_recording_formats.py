"""read_recording and write_recording for sound files, universal files and CSV
tables, against files and readings of independent tools: soundfile and
scipy.io.wavfile for sound files, numpy.savetxt and the csv module for
tables, and a universal-file writer built here by column from the layout."""

import csv
import datetime
import struct
import warnings

import numpy as np
import pytest
import scipy.io.wavfile

import vandrel

soundfile = pytest.importorskip("soundfile")


@pytest.fixture
def sound(tmp_path):
    """Skips a test of sound files in a build without them."""
    probe = tmp_path / "probe.wav"
    soundfile.write(probe, np.zeros((4, 1), dtype=np.int16), 8000, subtype="PCM_16")
    try:
        vandrel.read_recording(probe)
    except vandrel.VandrelError as e:
        if "without libsndfile" in str(e):
            pytest.skip("this build reads no sound files (built without libsndfile)")
        raise
    probe.unlink()


def _assert_one_array(rec, dtype):
    data = rec.data
    assert data.dtype == dtype and data.flags.c_contiguous and data.flags.owndata
    assert np.asarray(rec) is data
    for k, name in enumerate(rec.channels):
        assert rec[k].base is data and rec[name].base is data
        assert np.shares_memory(rec[k], data[k])


def _bits_equal(a, b):
    a, b = np.asarray(a), np.asarray(b)
    assert a.dtype == b.dtype and a.shape == b.shape
    if a.dtype.kind == "c":  # the real and imaginary parts
        a = np.ascontiguousarray(a).view(a.real.dtype)
        b = np.ascontiguousarray(b).view(b.real.dtype)
    size = a.dtype.itemsize
    np.testing.assert_array_equal(a.view(f"u{size}"), b.view(f"u{size}"))


# ---------------------------------------------------------------------------
# Sound files


def _integer_frames(rng, n, channels, bits):
    """Integers of a PCM width as soundfile takes them (int16, or int32 with the
    sample in the top bits), and the fraction of full scale each one is."""
    top = 1 << (bits - 1)
    codes = rng.integers(-top, top, size=(n, channels))
    codes[:3, 0] = [-top, top - 1, 0]  # both ends of the scale
    if bits == 16:
        return codes.astype(np.int16), codes / 32768.0
    return (codes << (32 - bits)).astype(np.int32), codes / float(top)


@pytest.mark.parametrize("fmt, subtype, bits", [
    ("wav", "PCM_16", 16), ("wav", "PCM_24", 24), ("wav", "PCM_32", 32), ("wav", "FLOAT", None),
    ("flac", "PCM_16", 16), ("flac", "PCM_24", 24)])
def test_sound_files_written_by_soundfile(sound, rng, tmp_path, fmt, subtype, bits):
    n, rate = 5000, 12800
    if bits is None:
        frames = (rng.standard_normal((n, 3)) * 0.7).astype(np.float32)
        frames[:2, 1] = [1.75, -3.5]  # a float file is neither clipped nor normalised
        expected = frames.T
    else:
        frames, fractions = _integer_frames(rng, n, 3, bits)
        expected = fractions.T.astype(np.float32)  # exact up to 24 bits; rounded for 32
    path = tmp_path / f"s.{fmt}"
    soundfile.write(path, frames, rate, subtype=subtype, format=fmt.upper())
    rec = vandrel.read_recording(path)
    assert rec.channels == ("ch1", "ch2", "ch3")
    assert rec.units == (("FS",) * 3 if bits else ("",) * 3)
    assert rec.sample_rate == rate and rec.sample_rates == (rate,) * 3
    assert rec.refusals == (None,) * 3 and rec.fault_counts == (0, 0, 0)
    assert fmt.upper() in rec.format.upper()
    _assert_one_array(rec, np.float32)
    _bits_equal(rec.data, expected)
    _bits_equal(rec.data, np.ascontiguousarray(soundfile.read(path, dtype="float32")[0].T))
    np.testing.assert_array_equal(rec.abscissa(1), np.arange(n) / rate)


@pytest.mark.parametrize("dtype, scale", [(np.int16, 2.0 ** 15), (np.int32, 2.0 ** 31),
                                          (np.float32, None)])
def test_wav_written_by_scipy(sound, rng, tmp_path, dtype, scale):
    n, rate = 3001, 8000
    if scale is None:
        frames = rng.uniform(-1, 1, (n, 2)).astype(np.float32)
        expected = frames.T
    else:
        info = np.iinfo(dtype)
        frames = rng.integers(info.min, info.max, size=(n, 2), endpoint=True).astype(dtype)
        expected = (frames.T / scale).astype(np.float32)
    path = tmp_path / "scipy.wav"
    scipy.io.wavfile.write(path, rate, frames)
    rec = vandrel.read_recording(path)
    assert rec.sample_rate == rate and rec.data.shape == (2, n)
    _bits_equal(rec.data, expected)


def test_our_float_wav_is_read_by_soundfile_bit_for_bit(sound, rng, tmp_path):
    x = (rng.standard_normal((3, 4000)) * 10.0 ** rng.uniform(-6, 1, (3, 1))).astype(np.float32)
    x[0, :3] = [np.float32(1e-40), -2.5, 7.0]  # subnormal, beyond full scale
    path = tmp_path / "ours.wav"
    vandrel.write_recording(path, x, 48000, channels=["x", "y", "tacho"], units=["g", "g", "V"])
    got, rate = soundfile.read(path, dtype="float32")
    assert rate == 48000 and soundfile.info(path).subtype == "FLOAT"
    _bits_equal(np.ascontiguousarray(got.T), x)
    rec = vandrel.read_recording(path)
    assert rec.channels == ("x", "y", "tacho") and rec.units == ("g", "g", "V")
    _bits_equal(rec.data, x)


@pytest.mark.parametrize("encoding, bits, subtype", [("int16", 16, "PCM_16"),
                                                     ("int24", 24, "PCM_24"),
                                                     ("int32", 32, "PCM_32")])
def test_our_integer_wav_holds_the_codes_of_its_fractions(sound, rng, tmp_path, encoding, bits,
                                                          subtype):
    # Fractions on the code grid (k / 2**(bits-1), within float32) are
    # written as exactly the code k, as soundfile reads it.
    top = 1 << (bits - 1)
    step = max(1, top >> 23)
    codes = rng.integers(-top // step, top // step, size=(2, 3000)) * step
    codes[0, :2] = [-top, top - step]
    x = (codes / float(top)).astype(np.float32)
    path = tmp_path / "int.wav"
    vandrel.write_recording(path, x, 44100, encoding=encoding)
    assert soundfile.info(path).subtype == subtype
    got, _ = soundfile.read(path, dtype="int32")
    np.testing.assert_array_equal(got.T, codes << (32 - bits))
    _bits_equal(vandrel.read_recording(path).data, x)


def test_integer_encodings_clip_with_a_warning_and_refuse_faults(sound, tmp_path):
    x = np.array([0.5, 1.5, -2.0, 0.25], dtype=np.float32)
    with pytest.warns(RuntimeWarning, match="2 samples beyond"):
        vandrel.write_recording(tmp_path / "clip.wav", x, 1000, encoding="int16")
    got, _ = soundfile.read(tmp_path / "clip.wav", dtype="int16")
    np.testing.assert_array_equal(got, [16384, 32767, -32768, 8192])
    with pytest.raises(ValueError, match="NaN or infinity"):
        vandrel.write_recording(tmp_path / "nan.wav", [0.0, np.nan], 1000, encoding="int24")
    assert not (tmp_path / "nan.wav").exists()


# ---------------------------------------------------------------------------
# CSV tables


def test_csv_written_by_numpy_savetxt(rng, tmp_path):
    n, rate = 2000, 2560.0
    values = rng.standard_normal((n, 3)) * np.array([1e-3, 1.0, 1e4])
    table = np.column_stack([np.arange(n) / rate, values])
    path = tmp_path / "savetxt.csv"
    np.savetxt(path, table, delimiter=",", header="time_s,Accel X [g],Accel Y [g],speed (rpm)",
               comments="")
    rec = vandrel.read_recording(path)
    assert rec.channels == ("Accel X", "Accel Y", "speed")
    assert rec.units == ("g", "g", "rpm")
    assert rec.sample_rate == pytest.approx(rate, rel=1e-9)
    assert rec.time is None and "CSV" in rec.format
    _assert_one_array(rec, np.float64)
    _bits_equal(rec.data, np.ascontiguousarray(values.T))  # every digit of the text
    np.testing.assert_allclose(rec.abscissa(0), table[:, 0], rtol=0, atol=1e-12)


def test_csv_with_semicolons_and_decimal_commas(rng, tmp_path):
    values = rng.standard_normal((500, 2)) * 100
    path = tmp_path / "excel.csv"
    with open(path, "w", newline="") as f:
        w = csv.writer(f, delimiter=";")
        w.writerow(["Lager A [mm/s]", "Lager B [mm/s]"])
        for row in values:
            w.writerow([repr(float(v)).replace(".", ",") for v in row])
    rec = vandrel.read_recording(path, sample_rate=1000)
    assert rec.channels == ("Lager A", "Lager B") and rec.units == ("mm/s", "mm/s")
    assert rec.sample_rate == 1000.0
    assert "decimal comma" in rec.format
    _bits_equal(rec.data, np.ascontiguousarray(values.T))
    # One channel by name or number, calibrated in double precision.
    one = vandrel.read_recording(path, sample_rate=1000, channel=2, calibration=0.5,
                                 unit="in/s")
    assert one.channels == ("Lager B",) and one.units == ("in/s",)
    _bits_equal(one.data, values[:, 1][np.newaxis, :] * 0.5)
    both = vandrel.read_recording(path, sample_rate=1000,
                                  calibration={"Lager A": -2.0, "2": 4.0}, unit={"Lager A": "um"})
    assert both.units == ("um", "mm/s")
    _bits_equal(both.data, np.ascontiguousarray((values * [-2.0, 4.0]).T))


def test_non_finite_values_are_returned_with_a_warning(tmp_path):
    path = tmp_path / "fault.csv"
    path.write_text("time_s,a,b\n0,1.5,nan\n0.5,2.5,inf\n1.0,3.5,-1\n")
    with pytest.warns(RuntimeWarning) as caught:
        rec = vandrel.read_recording(path)
    texts = [str(w.message) for w in caught]
    assert len(texts) == 1 and "'b'" in texts[0] and "2 of 3" in texts[0]
    assert "sensor fault" in texts[0]
    assert rec.fault_counts == (0, 2)
    np.testing.assert_array_equal(rec["b"], [np.nan, np.inf, -1.0])


# ---------------------------------------------------------------------------
# Universal files (data sets 58 and 58b), written here by column


_ORDINATE = {("real", 4): 2, ("real", 8): 4, ("complex", 4): 5, ("complex", 8): 6}


def _uff58(node, values, dx=1e-3, x0=0.0, *, function=1, abscissa_type=17, unit="g",
           abscissa=None, binary=None, date="14-MAR-26 09:26:53", touching=False):
    """One data set 58 (ASCII) or 58b (binary='<' or '>') of the layout the
    format describes: the eleven header records by column, then the data."""
    values = np.asarray(values)
    complex_ = np.iscomplexobj(values)
    size = values.real.itemsize
    ordinate = _ORDINATE[("complex" if complex_ else "real", size)]
    even = abscissa is None
    header = [
        f"{'time response' if function == 1 else 'spectrum':<80}",
        f"{'independent writer':<80}",
        f"{date:<80}",
        f"{'':<80}",
        f"{'':<80}",
        f"{function:5d}{1:10d}{0:5d}{0:10d} {'acc':<10}{node:10d}{3:4d} {'NONE':<10}{0:10d}{0:4d}",
        f"{ordinate:10d}{len(values):10d}{int(even):10d}{x0:13.5E}{dx if even else 0.0:13.5E}"
        f"{0.0:13.5E}",
        f"{abscissa_type:10d}{0:5d}{0:5d}{0:5d} {'Time':<20} {'s':<20}",
        f"{12:10d}{1:5d}{0:5d}{0:5d} {'Acceleration':<20} {unit:<20}",
        f"{0:10d}{0:5d}{0:5d}{0:5d} {'NONE':<20} {'NONE':<20}",
        f"{0:10d}{0:5d}{0:5d}{0:5d} {'NONE':<20} {'NONE':<20}",
    ]
    if complex_:
        parts = np.column_stack([values.real, values.imag])
    else:
        parts = values[:, np.newaxis]
    if not even:
        parts = np.column_stack([np.asarray(abscissa, dtype=values.real.dtype), parts])
    flat = parts.ravel()
    if binary:
        data = struct.pack(f"{binary}{len(flat)}{'f' if size == 4 else 'd'}", *flat.tolist())
        order = 1 if binary == "<" else 2
        head = (f"{58:6d}b{order:6d}{2:6d}{11:12d}{len(data):12d}{0:6d}{0:6d}{0:12d}{0:12d}")
        return (f"    -1\n{head}\n" + "\n".join(header) + "\n").encode() + data + b"\n    -1\n"
    width, per_line = (13, 6) if size == 4 else (20, 4)
    if size == 8 and not even:
        raise NotImplementedError("not needed here")

    def field(v):
        text = f"{v:{width}.{width - 8}E}"
        if touching and v < 0:  # one more digit: the field fills its columns
            text = f"{v:{width}.{width - 7}E}"
        assert len(text) == width
        return text

    lines = ["".join(field(v) for v in flat[i:i + per_line]) for i in range(0, len(flat),
                                                                              per_line)]
    return ("    -1\n    58\n" + "\n".join(header + lines) + "\n    -1\n").encode()


def _as_read(values, width):
    """What the text of each value of a field width holds."""
    return np.array([float(f"{v:{width}.{width - 8}E}") for v in values])


def test_uff_ascii_double_and_single_read_back_as_written(rng, tmp_path):
    a = rng.standard_normal(203)
    b = rng.standard_normal(203) * 1e-3
    s = rng.standard_normal(203).astype(np.float32)
    path = tmp_path / "ascii.uff"
    text = _uff58(11, a) + _uff58(12, b) + _uff58(13, s, touching=True)
    path.write_bytes(text.replace(b"\n", b"\r\n"))
    rec = vandrel.read_recording(path)
    assert len(rec) == 3 and all(str(node) in name for node, name in zip((11, 12, 13),
                                                                         rec.channels))
    assert rec.units == ("g",) * 3 and rec.sample_rate == pytest.approx(1000.0)
    assert rec.time == "2026-03-14T09:26:53"
    # Double precision keeps the text's digits; a single-precision data set
    # is float32, so the channels form no array.
    assert rec[0].dtype == np.float64 and rec[2].dtype == np.float32
    with pytest.raises(ValueError, match="float32"):
        rec.data
    _bits_equal(rec[0], _as_read(a, 20))
    _bits_equal(rec[rec.channels[1]], _as_read(b, 20))
    touching = np.array([float(f"{v:13.6E}") if v < 0 else float(f"{v:13.5E}") for v in s])
    _bits_equal(rec[2], touching.astype(np.float32))
    two = vandrel.read_recording(path, channel=rec.channels[1])
    _assert_one_array(two, np.float64)


@pytest.mark.parametrize("order", ["<", ">"])
def test_uff_binary_reads_exact_bits(rng, tmp_path, order):
    single = rng.standard_normal((2, 300)).astype(np.float32)
    double = rng.standard_normal(300)
    path = tmp_path / "binary.uff"
    path.write_bytes(_uff58(1, single[0], binary=order) + _uff58(2, single[1], binary=order)
                     + _uff58(3, double, binary=order))
    rec = vandrel.read_recording(path)
    assert [r.dtype for r in rec] == [np.float32, np.float32, np.float64]
    _bits_equal(rec[0], single[0])
    _bits_equal(rec[1], single[1])
    _bits_equal(rec[2], double)
    firsts = vandrel.read_recording(path, channel=1)
    _assert_one_array(firsts, np.float32)


def test_uff_spectra_and_uneven_abscissa_read_as_values(rng, tmp_path):
    frf = (rng.standard_normal(64) + 1j * rng.standard_normal(64)).astype(np.complex64)
    spectrum = rng.standard_normal(64).astype(np.float32) ** 2
    times = np.array([0.0, 0.1, 0.3, 0.7, 1.5])
    uneven = np.array([1.0, -2.0, 3.0, -4.0, 5.0], dtype=np.float32)
    frf_text = rng.standard_normal(10) + 1j * rng.standard_normal(10)
    path = tmp_path / "mixed.unv"
    path.write_bytes(_uff58(5, frf, dx=0.5, function=4, abscissa_type=18, binary="<")
                     + _uff58(6, spectrum, dx=0.5, function=12, abscissa_type=18, binary="<")
                     + _uff58(7, uneven, abscissa=times)
                     + _uff58(8, frf_text, dx=0.5, function=4, abscissa_type=18))
    rec = vandrel.read_recording(path)
    assert rec.sample_rates == (None, None, None, None)
    assert all(r for r in rec.refusals)
    with pytest.raises(ValueError, match="no time samples"):
        rec.sample_rate
    with pytest.raises(ValueError, match="do not form one array"):
        rec.data
    assert rec[0].dtype == np.complex64
    _bits_equal(rec[0], frf)
    _bits_equal(rec[1], spectrum)
    _bits_equal(rec[2], uneven)
    _bits_equal(rec[3], _as_read(frf_text.real, 20) + 1j * _as_read(frf_text.imag, 20))
    np.testing.assert_array_equal(rec.abscissa(0), np.arange(64) * 0.5)
    np.testing.assert_array_equal(rec.abscissa(1), np.arange(64) * 0.5)
    # The abscissa of a single-precision data set is held in single precision.
    _bits_equal(rec.abscissa(2), _as_read(times, 13).astype(np.float32).astype(np.float64))


@pytest.mark.parametrize("n, dx, x0, why", [(150, 1e-3, 0.0, "150"),
                                            (100, 5e-4, 0.0, "2000 Hz"),
                                            (100, 1e-3, 0.25, "from 0.25 s")])
def test_channels_on_different_axes_are_read_one_by_one(rng, tmp_path, n, dx, x0, why):
    x, y = rng.standard_normal(100), rng.standard_normal(n)
    path = tmp_path / "axes.uff"
    path.write_bytes(_uff58(1, x, binary="<") + _uff58(2, y, dx=dx, x0=x0, binary="<"))
    rec = vandrel.read_recording(path)
    with pytest.raises(ValueError, match=why):
        rec.data
    _bits_equal(rec[0], x)
    _bits_equal(rec[1], y)
    assert rec.starts == (0.0, x0)
    np.testing.assert_allclose(rec.abscissa(1), x0 + np.arange(n) * dx, rtol=1e-12)


def test_max_samples_bounds_each_channel_read(rng, tmp_path):
    short, long = rng.standard_normal(8), rng.standard_normal(9)
    path = tmp_path / "limit.uff"
    path.write_bytes(_uff58(1, short, binary="<") + _uff58(2, long, binary="<"))
    with pytest.raises(vandrel.VandrelError, match=r"9 samples.*limit of 8.*max_samples"):
        vandrel.read_recording(path, max_samples=8)
    rec = vandrel.read_recording(path, max_samples=8, channel=1)
    _bits_equal(rec.data[0], short)
    assert len(vandrel.read_recording(path, max_samples=9)) == 2


# ---------------------------------------------------------------------------
# write_recording: every format reads back


@pytest.mark.parametrize("name, keywords, dtype, exact", [
    ("f32.wav", {}, np.float32, "bits"),
    ("f64.wav", {"encoding": "float64"}, np.float32, "bits"),
    ("i24.flac", {"encoding": "int24"}, np.float32, "grid"),
    ("i16.flac", {"encoding": "int16"}, np.float32, "grid"),
    ("text.uff", {"encoding": "float64"}, np.float64, "float32"),
    ("text1.uff", {"encoding": "float32"}, np.float32, 1e-5),
    ("b32.uff", {"binary": True}, np.float32, "bits"),
    ("b64.uff", {"binary": True, "encoding": "float64"}, np.float64, "bits"),
    ("table.csv", {}, np.float64, "float32"),
])
def test_written_recordings_read_back(request, rng, tmp_path, name, keywords, dtype, exact):
    if name.endswith((".wav", ".flac")):
        request.getfixturevalue("sound")
    n, rate = 1500, 5120.0
    x = (rng.standard_normal((2, n)) * 0.3).astype(np.float32)
    if exact == "grid":
        top = 1 << (15 if keywords["encoding"] == "int16" else 23)
        x = (np.clip(np.round(x * top), -top, top - 1) / top).astype(np.float32)
    path = tmp_path / name
    when = None if name.endswith(".csv") else datetime.datetime(2026, 3, 14, 9, 26, 53)
    vandrel.write_recording(path, x, rate, channels=["drive end", "fan end"], units="mm/s",
                            time=when, **keywords)
    assert [p.name for p in tmp_path.iterdir()] == [name]  # no temporary file left
    rec = vandrel.read_recording(path)
    assert rec.data.shape == (2, n) and rec.data.dtype == dtype
    assert rec.sample_rate == pytest.approx(rate, rel=1e-6)
    assert rec.time == (when.isoformat() if when else None)
    assert rec.channels == ("drive end", "fan end")
    if not name.endswith(".flac"):
        assert rec.units == ("mm/s", "mm/s")
    if exact in ("bits", "grid"):
        _bits_equal(rec.data, x.astype(dtype))
    elif exact == "float32":
        # Decimal text gives the float32 value back once rounded to float32.
        _bits_equal(rec.data.astype(np.float32), x)
    else:
        np.testing.assert_allclose(rec.data, x, rtol=exact, atol=1e-30)


@pytest.mark.parametrize("ext", [".sgl", ".bin"])
def test_package_formats_are_written_as_records(rng, tmp_path, ext):
    records = [rng.standard_normal(n).astype(np.float32) for n in (100, 257)]
    path = tmp_path / ("rec" + ext)
    vandrel.write_recording(path, records, 1000.0)
    got = vandrel.read_recording(path)
    assert len(got) == 2
    for r, g in zip(records, got):
        _bits_equal(g.data, r)
        assert g.span == pytest.approx(len(r) / 1000.0) and g.fs == pytest.approx(1000.0)
    vandrel.write_recording(path, records[0], 2000.0)
    (one,) = vandrel.read_recording(path)
    _bits_equal(one.data, records[0])


# ---------------------------------------------------------------------------
# Refusals


def _csv(tmp_path):
    path = tmp_path / "t.csv"
    path.write_text("time_s,a,b\n0,1,2\n0.5,3,4\n")
    return path


_REFUSALS = [
    (lambda d: vandrel.read_recording(d / "none.wav"), FileNotFoundError, "none.wav"),
    (lambda d: vandrel.read_recording(d / "none.csv", channel="a"), FileNotFoundError, ""),
    (lambda d: vandrel.read_recording(_csv(d), channel="c"), ValueError, "'a', 'b'"),
    (lambda d: vandrel.read_recording(_csv(d), channel=3), ValueError, "numbers 1 to 2"),
    (lambda d: vandrel.read_recording(_csv(d), channel=1.0), ValueError, "by name or number"),
    (lambda d: vandrel.read_recording(_csv(d).rename(d / "t.xyz")), ValueError, ".csv"),
    (lambda d: vandrel.read_recording(_csv(d), calibration=0), ValueError, "other than 0"),
    (lambda d: vandrel.read_recording(_csv(d), calibration=float("nan")), ValueError, "finite"),
    (lambda d: vandrel.read_recording(_csv(d), calibration={"z": 2}), ValueError, "no channel"),
    (lambda d: vandrel.read_recording(_csv(d), calibration="2"), ValueError, "calibration"),
    (lambda d: vandrel.read_recording(_csv(d), unit=5), ValueError, "unit"),
    (lambda d: vandrel.read_recording(_csv(d), sample_rate=-1), ValueError, "positive"),
    (lambda d: vandrel.read_recording(d / "x.uff", sample_rate=100), ValueError, "CSV"),
    (lambda d: vandrel.read_recording(d / "x.sgl", channel=1), ValueError, "channel"),
    (lambda d: vandrel.read_recording(_csv(d), max_samples=1), vandrel.VandrelError,
     "max_samples"),
    (lambda d: vandrel.write_recording(d / "w.xyz", [1.0], 10), ValueError, ".wav"),
    (lambda d: vandrel.write_recording(d / "w.csv", [1.0], 0), ValueError, "sample_rate"),
    (lambda d: vandrel.write_recording(d / "w.csv", [1.0], 10, encoding="int16"), ValueError,
     "sound files"),
    (lambda d: vandrel.write_recording(d / "w.csv", [1.0], 10, encoding="pcm"), ValueError,
     "float32, float64, int16"),
    (lambda d: vandrel.write_recording(d / "w.uff", [1.0], 10, encoding="int24"), ValueError,
     "floats"),
    (lambda d: vandrel.write_recording(d / "w.wav", [1.0], 10, binary=True), ValueError, "58b"),
    (lambda d: vandrel.write_recording(d / "w.flac", [0.5], 10), ValueError, "int24"),
    (lambda d: vandrel.write_recording(d / "w.csv", np.zeros((2, 2, 2)), 10), ValueError, "2-D"),
    (lambda d: vandrel.write_recording(d / "w.csv", np.zeros((2, 3)), 10, channels=["a"]),
     ValueError, "1 given for 2"),
    (lambda d: vandrel.write_recording(d / "w.csv", [1j], 10), ValueError, "real"),
    (lambda d: vandrel.write_recording(d / "w.csv", [1e300], 10), ValueError, "float32 range"),
    (lambda d: vandrel.write_recording(d / "w.uff", [1.0], 10, time="noon"), ValueError,
     "ISO 8601"),
    (lambda d: vandrel.write_recording(d / "w.sgl", [1.0], 10, units="g"), ValueError, "units"),
    (lambda d: vandrel.write_recording(d / "w.csv", [1.0], 10, time="2026-03-14T09:26:53"),
     ValueError, "no date and time"),
    (lambda d: vandrel.write_recording(d / "w.dat", [1.0], 10), ValueError, "read, not written"),
]


@pytest.mark.parametrize("call, error, text", _REFUSALS,
                         ids=[f"{i}-{e.__name__}" for i, (_, e, _) in enumerate(_REFUSALS)])
def test_bad_arguments_and_missing_files(tmp_path, call, error, text):
    with pytest.raises(error) as e:
        call(tmp_path)
    assert text in str(e.value)
    assert not any(p.name.startswith("w.") for p in tmp_path.iterdir())


@pytest.mark.parametrize("name, content", [
    ("empty.wav", b""),
    ("text.wav", b"RIFF this is no sound file at all"),
    ("empty.uff", b""),
    ("cut.uff", b"    -1\n    58\nonly a title\n"),
    ("ragged.csv", b"time_s,a,b\n0,1,2\n0.5,3\n"),
    ("words.csv", b"time_s,a\n0,1\n0.5,three\n"),
])
def test_damaged_files_raise_the_readers_message(tmp_path, name, content):
    path = tmp_path / name
    path.write_bytes(content)
    with pytest.raises(vandrel.VandrelError) as e:
        vandrel.read_recording(path)
    assert str(e.value).startswith(str(path)) and "not read yet" not in str(e.value)
