// The unit's palette registration, and its classes for form reading.
#include "vandrel/SignalAnalysis.h"
#include "vandrel/platform/ClassRegistry.h"
#include "vandrel/platform/Palette.h"

namespace vandrel::SignalAnalysis {

// Puts three classes on the "DSP" palette; each of them is also in the RegisterClasses list below.
void Register() {
  RegisterComponents("DSP", {
                                &TFIRAnalysis::StaticClassInfo(),
                                &TSignal::StaticClassInfo(),
                                &TFFTAnalysis::StaticClassInfo(),
                            });
}

// Registers 28 classes, each once. Every StaticClassInfo builds its table in a function-local
// static on first call, so the order in which Register and RegisterClasses run does not matter.
void RegisterClasses() {
  // The concrete classes only: a bare TAnalysis, TSValueAnalysis or TEvents
  // does nothing but raise when run, so a form naming one is refused.
  for (const TClassInfo* c : {
           &TAmpltAnalysis::StaticClassInfo(),     &TFFTAnalysis::StaticClassInfo(),
           &TTimeAnalysis::StaticClassInfo(),      &TAutoCorrAnalysis::StaticClassInfo(),
           &TMeanAnalysis::StaticClassInfo(),      &TStdDevAnalysis::StaticClassInfo(),
           &TRMSAnalysis::StaticClassInfo(),       &TPEAKAnalysis::StaticClassInfo(),
           &TCRESTAnalysis::StaticClassInfo(),     &TAlarm::StaticClassInfo(),
           &TFIRFilterAnalysis::StaticClassInfo(), &TFIRAnalysis::StaticClassInfo(),
           &TSignalGeneration::StaticClassInfo(),  &TSignal::StaticClassInfo(),
           &TAnalysisList::StaticClassInfo(),      &TSklopAnaliz::StaticClassInfo(),
           &TAmpltEvent::StaticClassInfo(),        &TFFTList::StaticClassInfo(),
           &TTimeList::StaticClassInfo(),          &TFIRList::StaticClassInfo(),
           &TSignalList::StaticClassInfo(),        &TWelchAnalysis::StaticClassInfo(),
           &TKurtosisAnalysis::StaticClassInfo(),  &TSkewnessAnalysis::StaticClassInfo(),
           &TBandAnalysis::StaticClassInfo(),      &TEnvelopeAnalysis::StaticClassInfo(),
           &TAlarmMonitor::StaticClassInfo(),      &TSeverityAnalysis::StaticClassInfo(),
       })
    RegisterClass(*c);
}

}  // namespace vandrel::SignalAnalysis

VANDREL_EXPORT_REGISTER(SignalAnalysis)
