"""read_recording against recordings the package's writer wrote, and against
an independent reading of the text format."""

import os
import pathlib

import numpy as np
import pytest

import vandrel

DATA = pathlib.Path(__file__).resolve().parents[2] / "tests" / "data"
EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "vibration.sgl"


def _write(path, records):
    with vandrel.RecordingWriter(path) as w:
        for samples, span in records:
            w.write(samples, span)
    return path


def _sgl_by_hand(path):
    """The .sgl layout read with plain Python: count, span, values, closing line."""
    lines = pathlib.Path(path).read_text().splitlines()
    out = []
    for i in range(0, len(lines) - 3, 4):
        count, span = int(lines[i]), float(lines[i + 1])
        values = np.array([float(v) for v in lines[i + 2].split(";") if v.strip()], dtype=np.float32)
        out.append((count, span, values))
    return out


@pytest.mark.parametrize("ext", [".sgl", ".bin"])
def test_written_records_read_back_exactly(rng, tmp_path, ext):
    records = [(rng.standard_normal(n).astype(np.float32) * 10 ** rng.uniform(-8, 8), span)
               for n, span in [(1, 0.25), (100, 0.5), (1024, 1.0), (3000, 7.5)]]
    path = _write(tmp_path / ("rec" + ext), records)
    got = vandrel.read_recording(path)
    assert len(got) == len(records)
    for (samples, span), rec in zip(records, got):
        assert rec.data.dtype == np.float32
        np.testing.assert_array_equal(rec.data, samples)
        assert rec.span == pytest.approx(span)
        assert rec.fs == pytest.approx(len(samples) / span)
    if ext == ".sgl":
        for (samples, span), (count, fspan, values) in zip(records, _sgl_by_hand(path)):
            assert count == len(samples) and fspan == pytest.approx(span)
            np.testing.assert_array_equal(values, samples)


def test_point_written_reads_back(tmp_path):
    p = vandrel.TimePoint()
    p.Length = 500
    p.SampleTime = 2.0
    p.time_signal = np.linspace(-1, 1, 500)
    path = tmp_path / "point.bin"
    with vandrel.RecordingWriter(path) as w:
        w.write_point(p)
        assert w.RecordCount == 1
    (rec,) = vandrel.read_recording(path)
    np.testing.assert_array_equal(rec.data, p.time_signal)
    assert rec.fs == pytest.approx(250.0)


def test_writer_refusals_leave_no_file(tmp_path):
    with pytest.raises(vandrel.InOutError):
        vandrel.RecordingWriter(tmp_path / "x.wav")
    path = tmp_path / "x.sgl"
    w = vandrel.RecordingWriter(path)
    with pytest.raises(vandrel.InOutError):
        w.write([1.0, float("nan")], 1.0)
    with pytest.raises(vandrel.InOutError):
        w.write([1.0], 0.0)
    with pytest.raises(ValueError):
        w.write(np.zeros((2, 2)), 1.0)
    del w
    assert not path.exists()


def test_example_recording():
    recs = vandrel.read_recording(EXAMPLE)
    assert len(recs) == 6
    by_hand = _sgl_by_hand(EXAMPLE)
    for rec, (count, span, values) in zip(recs, by_hand):
        assert len(rec.data) == count and rec.span == pytest.approx(span)
        np.testing.assert_array_equal(rec.data, values)


def test_dat_recording_record_by_record():
    # Record 1 of this file holds fewer codes than its count: the reader
    # flags it, and read_recording refuses the file with that record's number.
    with pytest.raises(vandrel.VandrelError, match="record 1"):
        vandrel.read_recording(DATA / "two_records.dat")
    p = vandrel.TimePoint()
    r = vandrel.FileStoring()
    r.MPoint = p
    r.FileName = str(DATA / "two_records.dat")
    r.LoadFile()
    assert r.RecordCount == 2
    r.ProcessRecord(2)
    assert not r.InputError
    np.testing.assert_array_equal(p.time_signal[:6], [0.5, 1, 0, -0.5, -1, -1.5])


@pytest.mark.parametrize("name", ["truncated.bin"])
def test_damaged_files_raise_with_the_package_text(name):
    with pytest.raises(vandrel.VandrelError) as e:
        vandrel.read_recording(DATA / name)
    assert "invalid" in str(e.value).lower()


def test_damaged_text_file(tmp_path):
    path = tmp_path / "bad.sgl"
    path.write_text("12\nabc\n1;2\n\n")
    with pytest.raises(vandrel.VandrelError, match="invalid"):
        vandrel.read_recording(path)


def test_missing_and_foreign_files(tmp_path):
    with pytest.raises(FileNotFoundError):
        vandrel.read_recording(tmp_path / "none.sgl")
    (tmp_path / "a.mp3").write_bytes(b"ID3")
    with pytest.raises(ValueError, match="accepted: .sgl, .bin, .dat, .wav"):
        vandrel.read_recording(tmp_path / "a.mp3")


def test_max_samples_refuses_a_record_declaring_more(tmp_path):
    # 23 bytes declaring 199,999,999 values: refused under the default limit
    # before memory is taken for it, as the host program refuses it.
    path = tmp_path / "claim.sgl"
    path.write_bytes(b"199999999\r\n1\r\n1;2;3\r\n\r\n")
    assert path.stat().st_size == 23
    assert vandrel.DEFAULT_MAX_SAMPLES == 2 ** 26
    with pytest.raises(vandrel.VandrelError, match=r"declares 199999999 samples, more than "
                                                   r"MaxSamples \(67108864\)!.*max_samples"):
        vandrel.read_recording(path)
    # The bound is the caller's: a whole record just within it reads back
    # exactly, one sample above it is refused in every format.
    samples = np.arange(1, 9, dtype=np.float32)
    for ext in (".sgl", ".bin"):
        rec_path = _write(tmp_path / ("eight" + ext), [(samples, 1.0)])
        (rec,) = vandrel.read_recording(rec_path, max_samples=8)
        np.testing.assert_array_equal(rec.data, samples)
        with pytest.raises(vandrel.VandrelError, match=r"Record 1 declares 8 samples"):
            vandrel.read_recording(rec_path, max_samples=7)
    dat = tmp_path / "eight.dat"
    dat.write_text("h\nc\nch,run,8,x,0.125,y,z,1,0," + ",".join(str(16384 + int(v)) for v in samples)
                   + "\nend\n")
    np.testing.assert_array_equal(vandrel.read_recording(dat, max_samples=8)[0].data, samples)
    with pytest.raises(vandrel.VandrelError, match=r"Record 1 declares 8 samples"):
        vandrel.read_recording(dat, max_samples=7)


@pytest.mark.parametrize("bad", [0, -1, 2 ** 28 + 1, 1.5, "8", True, None])
def test_max_samples_out_of_range_is_a_value_error(tmp_path, bad):
    path = _write(tmp_path / "rec.sgl", [(np.ones(4, dtype=np.float32), 1.0)])
    with pytest.raises(ValueError):
        vandrel.read_recording(path, max_samples=bad)


def test_short_record_is_refused_with_its_number(tmp_path):
    # The reader plays a short record zero-filled and flags it; a list of
    # records handed to a caller must not pass it off as recorded.
    path = tmp_path / "short.dat"
    path.write_text("h\nc\nch,run,4,x,0.25,y,z,1,0,16385,16386\nend\n")
    with pytest.raises(vandrel.VandrelError, match="record 1 holds fewer values than its count of 4"):
        vandrel.read_recording(path)
    r = vandrel.FileStoring()
    p = vandrel.TimePoint()
    r.MPoint = p
    r.FileName = str(path)
    r.MaxSamples = 4
    assert r.MaxSamples == 4
    r.LoadFile()
    r.ProcessRecord(1)
    assert r.InputError and r.PlayedCount == 4
    np.testing.assert_array_equal(p.time_signal[:4], [1, 2, 0, 0])
