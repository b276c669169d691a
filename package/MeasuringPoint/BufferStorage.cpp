/*
 * Allocates zero-filled sample arrays and checks buffer indices, reporting a rejected index in an
 * information dialog.
 */
#include "BufferStorage.h"

#include "vandrel/platform/Dialogs.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel::detail {

// Widening to size_t before adding the spare element keeps a Length of INT32_MAX from overflowing
// the int arithmetic.
std::unique_ptr<float[]> AllocateSamples(int32_t Length) {
  // Every element, the spare included, reads 0.
  return AllocZeroedFloats(static_cast<size_t>(Length) + 1);
}

bool CheckBufferIndex(int32_t Length, int32_t Index, bool ReportUndefinedLength) {
  const char* msg = nullptr;
  // The checks run in this order, so with the undefined-length report off, a Length of 0 makes
  // index 0 an upper-bound overrun rather than an undefined length.
  if (ReportUndefinedLength && Length == 0)
    msg = "Length of time signal not defined!";
  else if (Index > Length - 1)
    msg = "TSpectrum: Upper bound overrun!";
  else if (Index < 0)
    msg = "TSpectrum: Lower bound underrun!";
  if (msg == nullptr) return true;
  MessageDlg(msg, mtInformation, mbOKOnly, 0);
  return false;
}

}  // namespace vandrel::detail
