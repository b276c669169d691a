// Shared pieces of the Python module: the translation of the package's
// messages and the engine's reports into Python warnings and exceptions, and
// the conversion of Python sequences into float32 arrays.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vpy {

namespace py = pybind11;

// Messages shown through the package's MessageDlg and reports of the engine's
// message box since the module was loaded, on the calling thread. Both boxes
// answer at once with the button that lets processing go on, so no call ever
// blocks; the texts reach Python after the call.
struct TQueued {
  std::string Text;
  bool FromEngine = false;
};
std::vector<TQueued>& Queue();

// Marks the queue's length at construction; what arrives later belongs to
// the call being made.
class TMessageScope {
 public:
  TMessageScope() : FStart(Queue().size()) {}
  ~TMessageScope();  // drops what the call left unclaimed
  TMessageScope(const TMessageScope&) = delete;
  TMessageScope& operator=(const TMessageScope&) = delete;

  // Whether the call has shown a message or the engine has reported.
  bool Any() const { return Queue().size() > FStart; }
  // The package's messages and the engine's reports of this call.
  std::vector<TQueued> Take();
  // Raises VandrelError with the first engine report of the call, if any;
  // the package's messages become warnings. Needs the GIL.
  void Finish();
  // Raises VandrelError with the first message of any kind. Needs the GIL.
  void FinishStrict();
  // Turns every message of the call into a VandrelWarning. Needs the GIL.
  void Warn();

 private:
  size_t FStart;
};

// Raised with the package's or the engine's own text.
[[noreturn]] void RaiseVandrelError(const std::string& Text);

// A one-dimensional (or, where a function says so, any-dimensional) array of
// float32 values, C-contiguous, viewing the caller's array when it already is
// one and a converted copy otherwise. Complex, object and string arrays are
// refused with TypeError.
py::array_t<float, py::array::c_style> AsFloat32(py::handle Object, const char* Name);

// Checks that Count fits the package's 32-bit lengths.
int32_t CheckedLength(py::ssize_t Count, const char* What);

void BindFunctions(py::module_& m);
void BindComponents(py::module_& m);
void BindRecordings(py::module_& m);

}  // namespace vpy
