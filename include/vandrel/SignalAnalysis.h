// The analysis unit: analyses of measuring points and their lists.
#pragma once

#include "vandrel/Export.h"
#include "vandrel/SignalAnalysis/Alarm.h"
#include "vandrel/SignalAnalysis/AlarmMonitor.h"
#include "vandrel/SignalAnalysis/AmpltAnalysis.h"
#include "vandrel/SignalAnalysis/Analysis.h"
#include "vandrel/SignalAnalysis/BandAnalysis.h"
#include "vandrel/SignalAnalysis/Collections.h"
#include "vandrel/SignalAnalysis/Envelope.h"
#include "vandrel/SignalAnalysis/FIRFilterAnalysis.h"
#include "vandrel/SignalAnalysis/Moments.h"
#include "vandrel/SignalAnalysis/ScalarAnalysis.h"
#include "vandrel/SignalAnalysis/Severity.h"
#include "vandrel/SignalAnalysis/SignalGeneration.h"
#include "vandrel/SignalAnalysis/SpectrumFacts.h"
#include "vandrel/SignalAnalysis/TimeAnalysis.h"
#include "vandrel/SignalAnalysis/Types.h"
#include "vandrel/SignalAnalysis/Welch.h"

namespace vandrel::SignalAnalysis {
// Puts the unit's palette components on the page "DSP" (run when a host
// installs the package).
VANDREL_API void Register();
// Makes every class of the unit that a form can hold known to the class
// registry, so that a host can read stored setups of analyses, alarms and
// collections (their members included); puts nothing on the palette. A host
// calls it once before reading such forms; calling it again does nothing.
// Raises EFilerError when a different class already holds one of the names.
VANDREL_API void RegisterClasses();
}  // namespace vandrel::SignalAnalysis
