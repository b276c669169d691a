// Enumerations of the analysis unit. Their ordinals are stored in forms and
// passed to the Dsp routines as codes, so the order of the values is fixed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vandrel/Export.h"

namespace vandrel {

// Time windows (window codes of WindowSignal and WindowScale).
enum TTimeWindow {
  wtRectangular,
  wtHanning,
  wtHamming,
  wtFlatTop,
  wtBartlet,
  wtBlackman,
  wtExponent
};

// What the spectrum's amplitudes are converted to.
enum TSpectrumType { atNormal, atRMS, atPower, atReal, atImaginary, atPhase };

// Reference of the decibel scale: the strongest line (absolute: it reads
// 0 dB) or the value 1 (relative).
enum TLogType { ltAbsolute, ltRelative };

// Decibel range below the reference.
enum TLogDBSpan { ls60, ls90, ls120, ls150 };

enum TAveraging { avNone, avInfiniteLinear, avInfiniteExponential };

// Waveforms of the signal generator. Fixed to 32 bits so that an ordinal
// outside the list (host code casting a number) is a value the generator can
// refuse, not undefined behaviour.
enum TSignalType : int32_t {
  stSine,
  stImpuls,
  stTriangle,
  stSquare,
  stChirp,
  stMultiply,
  stDelta,
  stRandomNoise,
  stGaussNoise
};

// An alarm's grading of a value against its warning and alarm thresholds.
enum TAlarmLevel { alGreen, alYellow, alRed };

// Response of the FIR filter; the ordinal is the type code of FIRImpuls. Fixed
// to 32 bits so that an ordinal outside the list is a value the design can
// refuse, not undefined behaviour.
enum TFilterType : int { ftLowPass, ftHighPass, ftBandPass, ftBandStop };

// The value names by ordinal, as forms and the host program spell them.
VANDREL_API const std::vector<std::string>& TimeWindowNames();
VANDREL_API const std::vector<std::string>& SpectrumTypeNames();
VANDREL_API const std::vector<std::string>& LogTypeNames();
VANDREL_API const std::vector<std::string>& LogDBSpanNames();
VANDREL_API const std::vector<std::string>& AveragingNames();
VANDREL_API const std::vector<std::string>& SignalTypeNames();
VANDREL_API const std::vector<std::string>& AlarmLevelNames();
VANDREL_API const std::vector<std::string>& FilterTypeNames();

}  // namespace vandrel
