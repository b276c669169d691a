"""Writes the component classes of vandrel/_vandrel.pyi from the module itself.

The classes, their parents, constructors and published properties come from
the package's class table (_vandrel._class_table); the methods and properties
bound by hand beside them from the signatures the module reports. Run after a
build with the built module on PYTHONPATH:

    PYTHONPATH=build/python python3 python/tools/make_stubs.py

The test suite fails when the checked-in stub differs from what this writes.
"""

import inspect
import pathlib
import re
import sys

BEGIN = "# --- component classes, written by tools/make_stubs.py from the class table ---\n"
END = "# --- end of the component classes ---\n"
_PACKAGE = pathlib.Path(__file__).resolve().parent.parent / "vandrel"
STUB = _PACKAGE / "_vandrel.pyi"
INIT_STUB = _PACKAGE / "__init__.pyi"

_TYPES = [
    (r"numpy\.ndarray\[numpy\.float32\]", "npt.NDArray[np.float32]"),
    (r"vandrel\._vandrel\.", ""),
    (r"\bobject\b", "Any"),
    (r"\btuple\b", "Tuple[float, float]"),
    (r"\blist\[str\]", "List[str]"),
    # Arguments taken as they come: an enumeration value by name or ordinal,
    # otherwise a component or None.
    (r"\bvalue: handle", "value: Union[str, int]"),
    (r"\bhandle\b", "Optional[Component]"),
]


def _py_type(text):
    for pattern, repl in _TYPES:
        text = re.sub(pattern, repl, text)
    return text


def _signature(name, func):
    """'def name(self, ...) -> R: ...' from the signature line pybind11 writes."""
    first = (func.__doc__ or "").lstrip().splitlines()
    head = first[0] if first else ""
    m = re.match(r"\w+\((.*)\) -> (.+)$", head)
    if not m:
        return f"    def {name}(self, *args: Any) -> Any: ..."
    params = [p.strip() for p in re.split(r",\s*(?![^\[]*\])", m.group(1)) if p.strip()]
    params = ["self"] + [_py_type(p) for p in params[1:]]
    return f"    def {name}({', '.join(params)}) -> {_py_type(m.group(2))}: ..."


def _returns(func):
    head = (func.__doc__ or "").lstrip().splitlines()
    m = re.search(r"-> (.+)$", head[0]) if head else None
    return _py_type(m.group(1)) if m else "Any"


def component_stubs(module):
    out = []
    seen = set()
    for cls_name, parent, props, creatable in module._class_table():
        name, parent = cls_name[1:], parent[1:]
        if name in seen:
            continue
        seen.add(name)
        cls = getattr(module, name)
        out.append(f"\nclass {name}({parent}):")
        out.append(f'    """{inspect.cleandoc(cls.__doc__ or "")}"""')
        if creatable:
            out.append("    def __init__(self, owner: Optional[Component] = None, name: str = '') -> None: ...")
        table = set()
        for prop, typ, read_only in props:
            table.add(prop)
            if read_only:
                out.append(f"    @property\n    def {prop}(self) -> {typ}: ...")
            else:
                out.append(f"    {prop}: {typ}")
        for attr, value in cls.__dict__.items():
            if attr in table or attr in ("__module__", "__doc__", "__dict__", "__weakref__"):
                continue
            if isinstance(value, property):
                typ = _returns(value.fget)
                if value.fset is None:
                    out.append(f"    @property\n    def {attr}(self) -> {typ}: ...")
                else:
                    out.append(f"    {attr}: {typ}")
            elif callable(value):
                out.append(_signature(attr, value))
    return "\n".join(out) + "\n"


def component_imports(module):
    names = ["Component"] + sorted({c[1:] for c, _, _, _ in module._class_table()})
    return "".join(f"from ._vandrel import {n} as {n}\n" for n in names)


def _between(current, text):
    head, rest = current.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    return head + BEGIN + text + END + tail


def render(module, current):
    """The text of _vandrel.pyi with its component section written anew."""
    return _between(current, component_stubs(module) + "\n")


def render_init(module, current):
    """The text of __init__.pyi with its imports of the component classes written anew."""
    return _between(current, component_imports(module))


def main():
    from vandrel import _vandrel

    STUB.write_text(render(_vandrel, STUB.read_text()))
    INIT_STUB.write_text(render_init(_vandrel, INIT_STUB.read_text()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
