/*
 * Supplies the name lists that enum settings are stored and read by; the time and Welch analyses,
 * for example, pass TimeWindowNames to EnumProperty for their Window setting. Each function builds
 * its vector once, as a function-local static, and returns a reference to it, so the reference
 * stays valid for the program's life.
 */
#include "vandrel/SignalAnalysis/Types.h"

namespace vandrel {

// Seven entries, one for each window from wtRectangular to wtExponent, the range SetTimeWindow
// accepts; a stored Window setting is written and matched by these strings.
const std::vector<std::string>& TimeWindowNames() {
  static const std::vector<std::string> names{"wtRectangular", "wtHanning", "wtHamming",
                                              "wtFlatTop",     "wtBartlet", "wtBlackman",
                                              "wtExponent"};
  return names;
}

// Of these types, DescribeSpectrum maps only atRMS and atPower to their own quantities and
// describes every other type as a peak spectrum.
const std::vector<std::string>& SpectrumTypeNames() {
  static const std::vector<std::string> names{"atNormal", "atRMS",       "atPower",
                                              "atReal",   "atImaginary", "atPhase"};
  return names;
}

const std::vector<std::string>& LogTypeNames() {
  static const std::vector<std::string> names{"ltAbsolute", "ltRelative"};
  return names;
}

const std::vector<std::string>& LogDBSpanNames() {
  static const std::vector<std::string> names{"ls60", "ls90", "ls120", "ls150"};
  return names;
}

const std::vector<std::string>& AveragingNames() {
  static const std::vector<std::string> names{"avNone", "avInfiniteLinear",
                                              "avInfiniteExponential"};
  return names;
}

const std::vector<std::string>& SignalTypeNames() {
  static const std::vector<std::string> names{"stSine",   "stImpuls",      "stTriangle",
                                              "stSquare", "stChirp",       "stMultiply",
                                              "stDelta",  "stRandomNoise", "stGaussNoise"};
  return names;
}

const std::vector<std::string>& AlarmLevelNames() {
  static const std::vector<std::string> names{"alGreen", "alYellow", "alRed"};
  return names;
}

const std::vector<std::string>& FilterTypeNames() {
  static const std::vector<std::string> names{"ftLowPass", "ftHighPass", "ftBandPass",
                                              "ftBandStop"};
  return names;
}

}  // namespace vandrel
