// The FIR filter options shared by `vandrel filter` and `vandrel spectrum`,
// and the filter that runs over the records a command plays.
#pragma once

#include <cstdint>
#include <string>

#include "Command.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis/FIRFilterAnalysis.h"

namespace vandrel::host {

struct TFilterOptions {
  bool Given = false;      // any filter option was given
  bool TypeGiven = false;  // the type option was given
  TFilterType Type = ftLowPass;
  float Centre = 0;
  float Bandwidth = 0;
  float Transition1 = 0;
  float Transition2 = 0;
  float Attenuation = 60;
  int Up = 1;
  int Down = 1;
};

// Takes the current argument of A when it is a filter option (with its
// value) and answers true; false for any other argument. TypeOption names
// the option of the filter type ("--type", or "--filter" where --type means
// something else).
bool ParseFilterOption(TArgs& A, TFilterOptions& O, const char* TypeOption);

// Raises EUsageError when the options contradict themselves: a negative
// band or transition, an attenuation out of range, transitions that do not
// fit the type. Those that need the signal wait for TRecordFilter::Process.
// Nothing to check when no filter option was given.
void CheckFilterOptions(const TFilterOptions& O);

// The lines of a command's help that describe the filter options after the
// filter type (lowpass, highpass, bandpass, bandstop).
#define VANDREL_FILTER_OPTIONS_HELP                                                  \
  "  --centre F          centre of the pass band (of the stop band for bandstop),\n" \
  "                      in Hz of the signal (default 0)\n"                          \
  "  --bandwidth B       width of that band around the centre, Hz (default 0)\n"     \
  "  --transition1 W     width in Hz of the transition band below the band\n"        \
  "                      (bandpass, bandstop) or above it (lowpass)\n"               \
  "  --transition2 W     width in Hz of the transition band below the band\n"        \
  "                      (highpass) or above it (bandpass, bandstop)\n"              \
  "  --attenuation DB    how far the stop band lies below the pass band, in dB\n"    \
  "                      (above 0, up to 150; default 60)\n"                         \
  "  --up U, --down D    resample by U/D, each 1 to 1000 (default 1): U - 1 zeros\n" \
  "                      between the samples, filtered, then every D-th sample\n"    \
  "                      kept. Levels are kept (a pass-band tone keeps its\n"        \
  "                      amplitude). The band lies within 0 .. U x fN, fN =\n"       \
  "                      samples / (2 x record span) being the signal's Nyquist\n"   \
  "                      frequency; with D > 1 the pass band must end at or below\n" \
  "                      U x fN / D, the Nyquist frequency of the result\n"

// The filter of a command: designed from the options on the first block and
// again when a block's length or time span differs from the one before (the
// delay line then restarts); otherwise each block continues the stream of
// the one before. Does nothing when no filter option was given.
class TRecordFilter {
 public:
  // Point must outlive the filter. Command names the command in diagnostics.
  // Raises EUsageError as CheckFilterOptions does.
  TRecordFilter(const TFilterOptions& Options, TMeasuringPoint& Point, const std::string& Command);

  bool Given() const { return FOptions.Given; }
  // Filters the signal the point holds, in place. Raises EUsageError when
  // the options do not fit the point's signal (a band beyond the Nyquist
  // frequency of the interpolated signal, a pass band beyond that of the
  // decimated one, a length that the decimation does not divide, more
  // samples than a signal holds) and std::runtime_error when the filter
  // cannot be designed.
  void Process();
  // The design in use: type, band, attenuation, taps, resampling.
  std::string Describe() const;

 private:
  void Design();

  TFilterOptions FOptions;
  TMeasuringPoint& FPoint;
  std::string FCommand;
  TFIRFilterAnalysis FFilter;
  bool FDesigned = false;
  int32_t FLength = 0;
  float FSpan = 0;
};

}  // namespace vandrel::host
