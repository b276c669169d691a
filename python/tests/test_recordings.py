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
    (tmp_path / "a.wav").write_bytes(b"RIFF")
    with pytest.raises(ValueError):
        vandrel.read_recording(tmp_path / "a.wav")
