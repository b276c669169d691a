#include "common.h"

namespace vpy {
void BindComponents(py::module_&) {}
}  // namespace vpy
