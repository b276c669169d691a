// The unit's palette registration.
#include "vandrel/SignalAnalysis.h"
#include "vandrel/platform/Palette.h"

namespace vandrel::SignalAnalysis {

void Register() {
  RegisterComponents("DSP", {
                                &TFIRAnalysis::StaticClassInfo(),
                                &TSignal::StaticClassInfo(),
                                &TFFTAnalysis::StaticClassInfo(),
                            });
}

}  // namespace vandrel::SignalAnalysis

VANDREL_EXPORT_REGISTER(SignalAnalysis)
