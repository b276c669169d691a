// The module _vandrel: exception classes, the message handlers and the
// bindings of the two layers.
#include <Python.h>

#include <new>
#include <stdexcept>
#include <string>

#include "common.h"
#include "dsp/kvxos.h"
#include "vandrel/platform/ClassRegistry.h"
#include "vandrel/platform/Dialogs.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/platform/FileStream.h"
#include "vandrel/platform/FormStorage.h"

namespace vpy {

namespace {

// The exception classes, created once when the module loads and kept for the
// life of the process (a module of the interpreter is never unloaded).
PyObject* gVandrelError = nullptr;
PyObject* gMathError = nullptr;
PyObject* gInOutError = nullptr;
PyObject* gReadError = nullptr;
PyObject* gConvertError = nullptr;
PyObject* gListError = nullptr;
PyObject* gVandrelWarning = nullptr;

// Creates the exception class "vandrel.<Name>" and adds it to the module, which takes its own
// reference. The reference from creation is returned and kept in a global. Bases is the tuple from
// Bases(), released here once the class exists.
PyObject* NewClass(py::module_& m, const char* Name, PyObject* Bases, const char* Doc) {
  const std::string full = std::string("vandrel.") + Name;
  PyObject* cls = PyErr_NewExceptionWithDoc(full.c_str(), Doc, Bases, nullptr);
  if (cls == nullptr) throw py::error_already_set();
  Py_DECREF(Bases);
  m.add_object(Name, py::reinterpret_borrow<py::object>(cls));
  return cls;
}

// Packs one or two base classes into a new tuple for NewClass. A null tuple means a Python error
// is already set, so it is thrown as error_already_set.
PyObject* Bases(PyObject* A, PyObject* B = nullptr) {
  PyObject* t = B == nullptr ? PyTuple_Pack(1, A) : PyTuple_Pack(2, A, B);
  if (t == nullptr) throw py::error_already_set();
  return t;
}

// The answer that lets processing continue, in the order of preference of
// the package's default handler.
int ContinueAnswer(vandrel::TMsgDlgButtons Buttons) {
  using namespace vandrel;
  // The first button of this table that Buttons contains is the answer. For example, mbYes|mbNo
  // answers mrYes, because mbYes comes before mbNo. With no known button, the answer is mrOk.
  const std::pair<TMsgDlgBtn, TModalResult> order[] = {
      {mbOK, mrOk},         {mbYes, mrYes}, {mbIgnore, mrIgnore}, {mbRetry, mrRetry},
      {mbCancel, mrCancel}, {mbNo, mrNo},   {mbAbort, mrAbort}};
  for (const auto& [button, result] : order)
    if (Buttons & MsgDlgButton(button)) return result;
  return mrOk;
}

int PackageMessage(const std::string& Msg, vandrel::TMsgDlgType, vandrel::TMsgDlgButtons Buttons,
                   int) {
  try {
    // FromEngine is false, so Finish turns this message into a VandrelWarning rather than an
    // error.
    Queue().push_back({Msg, false});
  } catch (...) {
    // A message that cannot be kept is lost rather than thrown through
    // the package, which does not expect its message box to fail.
  }
  return ContinueAnswer(Buttons);
}

// The engine asks OK, OK/Cancel or Yes/No; OK and No let the operation
// return without effect instead of ending the process.
int EngineMessage(const char* Text, const char* Caption, unsigned Style) {
  try {
    std::string text = Text != nullptr ? Text : "";
    // An empty or null caption adds nothing. Caption "Filter" with Text "bad" queues "Filter:
    // bad".
    if (Caption != nullptr && *Caption != '\0') text = std::string(Caption) + ": " + text;
    // FromEngine is true, so Finish raises this message as a VandrelError.
    Queue().push_back({std::move(text), true});
  } catch (...) {
  }
  // Only the low four bits of Style choose the box kind. A Yes/No box is answered No; every other
  // kind is answered OK.
  return (Style & 0x000F) == KVXOS_MB_YESNO ? KVXOS_IDNO : KVXOS_IDOK;
}

// Converts a C++ exception into a pending Python error for pybind11. The catch clauses are tried
// in order, so the specific package classes come before vandrel::Exception. Exceptions matched by
// no clause leave this function and go to the next translator.
void Translate(std::exception_ptr P) {
  try {
    std::rethrow_exception(P);
  } catch (const vandrel::EOutOfMemory& e) {
    PyErr_SetString(PyExc_MemoryError, e.what());
  } catch (const vandrel::EMathError& e) {
    PyErr_SetString(gMathError, e.what());
  } catch (const vandrel::EInOutError& e) {
    PyErr_SetString(gInOutError, e.what());
  } catch (const vandrel::EReadError& e) {
    PyErr_SetString(gReadError, e.what());
  } catch (const vandrel::EConvertError& e) {
    PyErr_SetString(gConvertError, e.what());
  } catch (const vandrel::EListError& e) {
    PyErr_SetString(gListError, e.what());
  } catch (const vandrel::Exception& e) {
    PyErr_SetString(gVandrelError, e.what());
  } catch (const std::bad_alloc&) {
    PyErr_SetString(PyExc_MemoryError, "Out of memory");
  }
}

}  // namespace

std::vector<TQueued>& Queue() {
  // Each thread has its own queue, so messages raised during one thread's call never reach another
  // thread's scope.
  thread_local std::vector<TQueued> queue;
  return queue;
}

TMessageScope::~TMessageScope() {
  std::vector<TQueued>& q = Queue();
  // Drops any messages past FStart that were not taken, for example when an exception unwinds
  // through the scope. Entries before FStart belong to outer scopes and stay.
  if (q.size() > FStart) q.resize(FStart);
}

// Moves out the messages past FStart and cuts the queue back to FStart. Outer scopes' messages are
// left in place.
std::vector<TQueued> TMessageScope::Take() {
  std::vector<TQueued>& q = Queue();
  std::vector<TQueued> taken;
  if (q.size() > FStart) {
    taken.assign(q.begin() + static_cast<std::ptrdiff_t>(FStart), q.end());
    q.resize(FStart);
  }
  return taken;
}

void TMessageScope::Finish() {
  const std::vector<TQueued> taken = Take();
  // Engine messages win. The first one raises and throws, so any later messages, including package
  // warnings, are discarded.
  for (const TQueued& m : taken)
    if (m.FromEngine) RaiseVandrelError(m.Text);
  // Only package messages reach this loop. If a warnings filter turns the warning into an error,
  // PyErr_WarnEx returns a negative value and that error is thrown.
  for (const TQueued& m : taken)
    if (PyErr_WarnEx(gVandrelWarning, m.Text.c_str(), 1) < 0) throw py::error_already_set();
}

void TMessageScope::FinishStrict() {
  const std::vector<TQueued> taken = Take();
  // Any message from either source becomes a VandrelError carrying the first text. The rest are
  // dropped.
  if (!taken.empty()) RaiseVandrelError(taken.front().Text);
}

void TMessageScope::Warn() {
  // Every message, from the engine too, becomes a warning here; none raises.
  for (const TQueued& m : Take())
    if (PyErr_WarnEx(gVandrelWarning, m.Text.c_str(), 1) < 0) throw py::error_already_set();
}

void RaiseVandrelError(const std::string& Text) {
  PyErr_SetString(gVandrelError, Text.c_str());
  // The error is set first, so error_already_set carries the VandrelError to Python.
  throw py::error_already_set();
}

// Accepts any object NumPy can turn into an array of floats, integers or booleans. Complex, string
// and object arrays are refused. The result is a C-contiguous float32 array, converted as needed;
// for example, a list [1, 2] becomes float32 [1.0, 2.0].
py::array_t<float, py::array::c_style> AsFloat32(py::handle Object, const char* Name) {
  py::array a = py::array::ensure(Object);
  if (!a) {
    PyErr_Clear();
    throw py::type_error(std::string(Name) + " must be an array of real numbers");
  }
  const char kind = a.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b')
    throw py::type_error(std::string(Name) + " must hold real numbers, not dtype " +
                         std::string(py::str(a.dtype())));
  auto f = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(a);
  if (!f) throw py::error_already_set();
  return f;
}

int32_t CheckedLength(py::ssize_t Count, const char* What) {
  // INT32_MAX - 8 is 2147483639, the figure in the message. Negative counts are refused too.
  if (Count < 0 || Count > INT32_MAX - 8)
    throw py::value_error(std::string(What) + " must hold at most 2147483639 values");
  return static_cast<int32_t>(Count);
}

}  // namespace vpy

PYBIND11_MODULE(_vandrel, m) {
  using namespace vpy;
  m.doc() = "Native part of the vandrel package (use the package vandrel).";

  // Every class below derives from VandrelError and a built-in exception, so "except ValueError"
  // also catches ReadError and ConvertError.
  gVandrelError =
      NewClass(m, "VandrelError", Bases(PyExc_RuntimeError),
               "A failure reported by the Vandrel package or its engine, with its text.");
  gMathError = NewClass(m, "MathError", Bases(gVandrelError, PyExc_ArithmeticError),
                        "A floating-point failure of the package (EMathError and its kinds).");
  gInOutError = NewClass(m, "InOutError", Bases(gVandrelError, PyExc_OSError),
                         "A file that cannot be read, written or created (EInOutError).");
  gReadError = NewClass(m, "ReadError", Bases(gVandrelError, PyExc_ValueError),
                        "A form that cannot be read (EReadError, EParserError).");
  gConvertError = NewClass(m, "ConvertError", Bases(gVandrelError, PyExc_ValueError),
                           "A value of the wrong kind for a property (EConvertError).");
  gListError = NewClass(m, "ListError", Bases(gVandrelError, PyExc_IndexError),
                        "An index outside a list (EListError).");
  {
    // The warning class has a single base, passed directly, so no tuple is built and nothing needs
    // releasing.
    PyObject* cls = PyErr_NewExceptionWithDoc(
        "vandrel.VandrelWarning",
        "A message the package showed through its message box; processing went on.",
        PyExc_UserWarning, nullptr);
    if (cls == nullptr) throw py::error_already_set();
    gVandrelWarning = cls;
    m.add_object("VandrelWarning", py::reinterpret_borrow<py::object>(cls));
  }
  // Registered after every global class exists, since Translate raises them.
  py::register_exception_translator(&Translate);

  // From here on, the package's and the engine's message boxes queue their text instead of showing
  // it.
  vandrel::SetMessageDlgHandler(&PackageMessage);
  kvxOsSetMessageBox(&EngineMessage);

  m.def(
      "engine_build", [] { return std::string(kvxOsBuildName(kvxOsBuild())); },
      "The processor build of the engine's kernels that runs: 'generic', 'avx2' or 'avx512'.");

  BindFunctions(m);
  BindComponents(m);
  BindRecordings(m);
}
