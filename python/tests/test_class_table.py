"""Every class of the package's registry is a Python class made from its table,
and the checked-in stubs are what the module says of itself."""

import importlib.util
import pathlib

import numpy as np
import pytest
import scipy.stats

import vandrel
from vandrel import _vandrel

_TOOL = pathlib.Path(__file__).resolve().parent.parent / "tools" / "make_stubs.py"


def _make_stubs():
    found = importlib.util.spec_from_file_location("make_stubs", _TOOL)
    mod = importlib.util.module_from_spec(found)
    found.loader.exec_module(mod)
    return mod


_REGISTERED = _vandrel._registered_classes()
# (property, Python type, read-only) of every class, inherited ones included.
_TABLE = {}
for _cls, _parent, _props, _creatable in _vandrel._class_table():
    _TABLE[_cls] = (_parent, _props, _creatable)


def _all_props(name):
    """Inherited ones first; one redeclared below takes the inherited one's place."""
    chain = []
    while name in _TABLE:
        chain.insert(0, _TABLE[name][1])
        name = _TABLE[name][0]
    props = {}
    for own in chain:
        for prop in own:
            props[prop[0]] = prop
    return list(props.values())


def test_registry_and_module_hold_the_same_classes():
    assert len(_REGISTERED) >= 28
    for name in _REGISTERED:
        cls = getattr(vandrel, name[1:])
        assert issubclass(cls, vandrel.Component) and name[1:] in vandrel.__all__
    # Every component class of the module is registered, or the parent of one.
    module_classes = {
        n for n, v in vars(_vandrel).items()
        if isinstance(v, type) and issubclass(v, vandrel.Component) and v is not vandrel.Component
    }
    assert module_classes == {n[1:] for n in _TABLE} - {"Component"}
    # Parents in the module are parents in the table.
    for name, (parent, _, _) in _TABLE.items():
        if name != "TComponent":
            assert getattr(vandrel, name[1:]).__bases__ == (getattr(vandrel, parent[1:]),)


@pytest.mark.parametrize("name", _REGISTERED)
def test_every_registered_class_is_created_with_its_properties(name):
    obj = getattr(vandrel, name[1:])(name="made")
    assert obj.ClassName == name and obj.Name == "made"
    if isinstance(obj, vandrel.MeasuringPoint):
        obj.Length, obj.SampleTime = 8, 1.0  # a spectrum point refuses an empty signal
    props = _all_props(name)
    assert [p for p, _, _ in props] == obj.property_names()
    for prop, typ, read_only in props:
        value = getattr(obj, prop)
        assert value == obj.get_property(prop)
        if typ.startswith("Optional["):
            assert value is None or isinstance(value, vandrel.Component)
        elif typ.startswith("Literal["):
            assert repr(value) in typ
        else:
            assert type(value).__name__ == typ
        if read_only:
            with pytest.raises(AttributeError):
                setattr(obj, prop, value)
        else:
            setattr(obj, prop, value)  # written back by name, with its own type
            assert getattr(obj, prop) == value


def test_base_classes_are_refused_and_wrong_types_too():
    for base in (vandrel.Analysis, vandrel.SValueAnalysis, vandrel.MeasuringPoint):
        with pytest.raises(TypeError, match="base class"):
            base()
    w = vandrel.WelchAnalysis()
    for prop, typ, read_only in _all_props("TWelchAnalysis"):
        if read_only:
            continue
        bad = "x" if typ in ("int", "float", "bool") or typ.startswith("Optional") else 1.5
        with pytest.raises((TypeError, ValueError)):
            setattr(w, prop, bad)


def test_a_subclass_in_python_creates_its_package_class():
    class Tagged(vandrel.KurtosisAnalysis):
        pass

    t = Tagged()
    assert t.ClassName == "TKurtosisAnalysis" and isinstance(t, vandrel.SValueAnalysis)


def test_checked_in_stubs_are_the_generated_ones():
    tool = _make_stubs()
    for path, render in ((tool.STUB, tool.render), (tool.INIT_STUB, tool.render_init)):
        current = path.read_text()
        assert render(_vandrel, current) == current, (
            f"{path.name} is stale: run python/tools/make_stubs.py with the module built")


# ---------------------------------------------------------------------------
# The classes that came with the table, run against independent answers


def _tone_point(n=4096, fs=1024.0, amplitude=2.0, freq=100.0, noise=0.0):
    t = np.arange(n) / fs
    x = amplitude * np.sin(2 * np.pi * freq * t) + noise * np.random.default_rng(7).standard_normal(n)
    p = vandrel.TimePoint()
    p.Length, p.SampleTime = n, n / fs
    p.time_signal = x.astype(np.float32)
    return p, p.time_signal.astype(np.float64)


def test_moment_analyses_agree_with_scipy():
    p, x = _tone_point(noise=0.7)
    mean = vandrel.MeanAnalysis()
    mean.MPoint = p
    kurt, skew = vandrel.KurtosisAnalysis(), vandrel.SkewnessAnalysis()
    kurt.MeanAnalysis = skew.MeanAnalysis = mean
    for a in (mean, kurt, skew):
        a.AnalyzeData()
    assert kurt.Value == pytest.approx(scipy.stats.kurtosis(x), rel=1e-4)
    assert skew.Value == pytest.approx(scipy.stats.skew(x), abs=1e-5)


def test_welch_lines_and_level_of_a_tone():
    p, _ = _tone_point()
    w = vandrel.WelchAnalysis()
    w.MPoint, w.SegmentLength, w.Window = p, 512, "hanning"
    w.AnalyzeData()
    assert w.Scaling == "wsRMS" and w.Averages > 1
    np.testing.assert_allclose(w.frequencies, np.fft.rfftfreq(512, 1 / 1024.0))
    assert w.frequencies[np.argmax(w.amplitudes)] == 100.0
    assert w.amplitudes.max() == pytest.approx(2.0 / np.sqrt(2), rel=1e-5)


def test_alarm_monitor_grades_latches_and_refuses_bad_data():
    mon = vandrel.AlarmMonitor()
    mon.Warning, mon.Alarm, mon.Latching = 1.0, 2.0, True
    seen = []
    for v in (0.5, 1.5, 2.5, 0.5):
        mon.Evaluate(v)
        seen.append((mon.State, mon.Level, mon.LiveLevel))
    assert seen == [("msGreen", "alGreen", "alGreen"), ("msYellow", "alYellow", "alYellow"),
                    ("msRed", "alRed", "alRed"), ("msRed", "alRed", "alGreen")]
    assert mon.Latched
    mon.Acknowledge()
    assert mon.Level == "alGreen" and not mon.Latched
    mon.Evaluate(float("nan"))
    assert (mon.State, mon.Fault) == ("msSensorFault", "sfNotANumber")
    mon.EvaluateMissing()
    assert mon.Fault == "sfMissing"
    mon.Reset()
    assert (mon.State, mon.Fault) == ("msGreen", "sfNone")


def test_time_list_runs_its_members_like_a_lone_analysis():
    p, _ = _tone_point(n=256)
    tl = vandrel.TimeList()
    member = tl.AddAnalysis(p)
    member.Window = "hanning"
    lone = vandrel.TimeAnalysis()
    lone.MPoint, lone.Window = p, "hanning"
    tl.AnalyzeData()
    lone.AnalyzeData()
    assert len(tl) == 1 and tl[0] is member and member.MPoint is p
    np.testing.assert_array_equal(member.result_signal, lone.result_signal)
    del tl  # the member keeps its list alive
    assert member.alive and member.Window == "wtHanning"
