/*
 * Parses and checks the filter options shared by host commands, and wraps the FIR filter analysis
 * so a command can run it record by record on a measuring point. ParseFilterOption fills
 * TFilterOptions and marks it Given. CheckFilterOptions validates ranges and which transition
 * widths each type needs. TRecordFilter repeats that check when constructed. Its Process designs
 * the filter on the first record, or again when the point's length or span changes, then runs it
 * and checks the resampled length left in the point.
 */
#include "FilterOptions.h"

#include <bit>
#include <cstdio>
#include <stdexcept>

#include "OptionValues.h"
#include "vandrel/SignalAnalysis/Types.h"

namespace vandrel::host {

namespace {

// Bounds --up and --down to 1 through 1000.
constexpr int kMaxFactor = 1000;
constexpr int32_t kMaxTaps = 5000;                 // the longest filter the component designs
constexpr int64_t kMaxSamples = int64_t{1} << 28;  // the longest signal a point holds

// %g keeps six significant digits, so messages show "0.1" rather than "0.100000".
std::string Number(double V) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", V);
  return text;
}

}  // namespace

// Returns true when the current argument is one of the filter options; the type option's name is
// passed in by the command. Any of them sets Given.
bool ParseFilterOption(TArgs& A, TFilterOptions& O, const char* TypeOption) {
  if (A.Is(TypeOption)) {
    O.Type = static_cast<TFilterType>(ParseEnumOption("filter type", A.Value(), FilterTypeNames()));
    O.TypeGiven = true;
  } else if (A.Is("--centre"))
    O.Centre = ParseFloatOption("centre", A.Value());
  else if (A.Is("--bandwidth"))
    O.Bandwidth = ParseFloatOption("bandwidth", A.Value());
  else if (A.Is("--transition1"))
    O.Transition1 = ParseFloatOption("transition1", A.Value());
  else if (A.Is("--transition2"))
    O.Transition2 = ParseFloatOption("transition2", A.Value());
  else if (A.Is("--attenuation"))
    O.Attenuation = ParseFloatOption("attenuation", A.Value());
  else if (A.Is("--up"))
    O.Up = ParseIntOption("up", A.Value(), 1, kMaxFactor);
  else if (A.Is("--down"))
    O.Down = ParseIntOption("down", A.Value(), 1, kMaxFactor);
  else
    return false;
  O.Given = true;
  return true;
}

void CheckFilterOptions(const TFilterOptions& O) {
  if (!O.Given) return;
  // Negative frequencies and widths are refused; zero stays allowed, and the type checks below
  // treat a zero transition as not given.
  for (const auto& [name, value] : {std::pair{"centre", O.Centre},
                                    {"bandwidth", O.Bandwidth},
                                    {"transition1", O.Transition1},
                                    {"transition2", O.Transition2}})
    if (value < 0)
      throw EUsageError(std::string("invalid ") + name + " '" + Number(value) + "' (0 or more)");
  // Written as a negated range so that a NaN attenuation fails as well.
  if (!(O.Attenuation > 0 && O.Attenuation <= 150))
    throw EUsageError("invalid attenuation '" + Number(O.Attenuation) +
                      "' (above 0, up to 150 dB)");
  // The component takes the type from the transition widths: give the
  // widths the type needs, and only those, so that it keeps the type asked for.
  const bool t1 = O.Transition1 > 0, t2 = O.Transition2 > 0;
  switch (O.Type) {
    case ftLowPass:
      if (!t1 || t2)
        throw EUsageError(
            "a lowpass filter needs --transition1 (above its pass band) and no --transition2");
      break;
    case ftHighPass:
      if (t1 || !t2)
        throw EUsageError(
            "a highpass filter needs --transition2 (below its pass band) and no --transition1");
      break;
    // Any other type needs both widths.
    default:
      if (!t1 || !t2)
        throw EUsageError(
            "a " + EnumOptionName(FilterTypeNames()[O.Type]) +
            " filter needs --transition1 and --transition2 (below and above its band)");
  }
}

// Without filter options the filter stays unused and Process returns at once. Otherwise the
// options are checked before any signal arrives, and automatic calculation is turned off so the
// analysis is driven by Process.
TRecordFilter::TRecordFilter(const TFilterOptions& Options, TMeasuringPoint& Point,
                             const std::string& Command)
    : FOptions(Options), FPoint(Point), FCommand(Command) {
  if (!FOptions.Given) return;
  CheckFilterOptions(FOptions);
  FFilter.SetAutoCalculate(false);
  FFilter.SetMPoint(&FPoint);
}

void TRecordFilter::Design() {
  const TFilterOptions& o = FOptions;
  // The filter runs on the signal at Up times its rate, so the band must lie
  // within 0 .. Up fN, where the component would otherwise move it silently
  // (the centre, where fN exceeds 1 Hz, at least 1 Hz below).
  const double fN = FPoint.Length() / (2.0 * FPoint.SampleTime()) * o.Up;
  const double lower = o.Centre - o.Bandwidth / 2.0, upper = o.Centre + o.Bandwidth / 2.0;
  double low = lower, high = upper;
  // The range that must fit adds the transitions outside the band: a lowpass at centre 100,
  // bandwidth 0, transition1 20 reaches 120 Hz. A highpass reaches transition2 below the band, and
  // the band types do both.
  if (o.Type == ftLowPass) high += o.Transition1;
  if (o.Type == ftHighPass) low -= o.Transition2;
  if (o.Type == ftBandPass || o.Type == ftBandStop) low -= o.Transition1, high += o.Transition2;
  // With fN 512 Hz the centre may be at most 511 Hz; with fN at or below 1 Hz it may reach fN
  // itself.
  const double centreLimit = fN > 1 ? fN - 1 : fN;
  if (low < 0 || high > fN || o.Centre > centreLimit)
    throw EUsageError(
        "the filter's band and transitions span " + Number(low) + " to " + Number(high) +
        " Hz; they must lie within 0 to " + Number(fN) + " Hz, " +
        (o.Up > 1 ? "the Nyquist frequency of the signal interpolated by " + std::to_string(o.Up)
                  : std::string("the Nyquist frequency of the signal")) +
        ", with the centre at most " + Number(centreLimit) + " Hz");
  // Decimation keeps frequencies up to the new Nyquist frequency only; a pass
  // band beyond it folds back onto lower frequencies at full level.
  if (o.Down > 1) {
    const double fOut = fN / o.Down;
    const bool bandBelow = o.Type == ftLowPass || o.Type == ftBandPass;
    // A lowpass or bandpass passes up to the band's top, a highpass or bandstop up to fN. With
    // --down above 1 and fN above 0, the latter always exceed fOut and are refused. With fN 512
    // and --down 4, fOut is 128, so a lowpass ending at 100 Hz is accepted.
    const double passEnd = bandBelow ? upper : fN;
    if (passEnd > fOut)
      throw EUsageError("the pass band of the " + EnumOptionName(FilterTypeNames()[o.Type]) +
                        " filter reaches " + Number(passEnd) + " Hz, above " + Number(fOut) +
                        " Hz, the Nyquist frequency after --down " + std::to_string(o.Down) +
                        ", and would fold back onto lower frequencies; give a lowpass or " +
                        "bandpass filter whose band ends at or below " + Number(fOut) + " Hz");
  }

  // The factors first: the component checks the band against them.
  FFilter.SetUpSample(o.Up);
  FFilter.SetDownSample(o.Down);
  FFilter.SetFilterType(o.Type);
  FFilter.SetCenterFrequency(o.Centre);
  FFilter.SetBandwidth(o.Bandwidth);
  FFilter.SetTransitionBW1(o.Transition1);
  FFilter.SetTransitionBW2(o.Transition2);
  FFilter.SetStopBandAtt(o.Attenuation);
  FFilter.Initialize();
  // A design that did not initialize, or is still marked dirty, fails as a processing error rather
  // than a usage error.
  if (!FFilter.Initialized() || FFilter.Dirty())
    throw std::runtime_error("the filter could not be designed (" + Describe() + ")");
  // Every setting is read back exactly; any value the component changed from the one asked for is
  // refused as a usage error.
  if (FFilter.FilterType() != o.Type || FFilter.CenterFrequency() != o.Centre ||
      FFilter.Bandwidth() != o.Bandwidth || FFilter.TransitionBW1() != o.Transition1 ||
      FFilter.TransitionBW2() != o.Transition2)
    throw EUsageError("the filter's band does not fit the signal (designed as " + Describe() + ")");
  // A design at the tap cap is only warned about; the filter still runs.
  if (FFilter.FilterLength() >= kMaxTaps)
    std::fprintf(stderr,
                 "vandrel %s: the transitions ask for more than %d taps; the filter is cut to %d, "
                 "its transitions are wider than asked\n",
                 FCommand.c_str(), kMaxTaps, kMaxTaps);
  std::fprintf(stderr, "vandrel %s: %s\n", FCommand.c_str(), Describe().c_str());
  // The length and span recorded here are what Process compares each new record against to decide
  // on a redesign.
  FDesigned = true;
  FLength = FPoint.Length();
  FSpan = FPoint.SampleTime();
}

void TRecordFilter::Process() {
  if (!FOptions.Given) return;
  const int32_t length = FPoint.Length();
  if (FDesigned && (length != FLength || FPoint.SampleTime() != FSpan))
    std::fprintf(stderr,
                 "vandrel %s: the signal changed its length or span; the filter starts anew\n",
                 FCommand.c_str());
  if (!FDesigned || length != FLength || FPoint.SampleTime() != FSpan) Design();

  // Checked after the design, so 1000 samples with --down 3 are refused only once that record is
  // processed.
  if (length % FOptions.Down != 0)
    throw EUsageError("a signal of " + std::to_string(length) + " samples cannot be decimated by " +
                      std::to_string(FOptions.Down) + " (give lengths that --down divides)");
  // 1000 samples with --down 4 and --up 3 give 750. Computing in 64 bits keeps length times Up
  // from overflowing before the comparison with the cap.
  const int64_t produced = int64_t{length} / FOptions.Down * FOptions.Up;
  if (produced > kMaxSamples)
    throw EUsageError("resampling " + std::to_string(length) + " samples by " +
                      std::to_string(FOptions.Up) + "/" + std::to_string(FOptions.Down) +
                      " gives more samples than a signal holds");
  FFilter.ProcessData();
  // A spectrum point holds the resampled signal zero-padded to a power of
  // two, over a span that keeps its sampling interval.
  const int64_t expected = dynamic_cast<TSpectrumPoint*>(&FPoint) != nullptr
                               ? std::bit_ceil(uint64_t(produced))
                               : produced;
  // In a spectrum point 750 samples are expected as 1024; any other point must hold exactly the
  // produced count.
  if (FPoint.Length() != expected)
    throw std::runtime_error("the filter produced " + std::to_string(FPoint.Length()) +
                             " samples for " + std::to_string(produced));
}

// Reads every value back from the component, so after Design it shows what the component holds
// rather than what was asked for.
std::string TRecordFilter::Describe() const {
  const TFIRFilterAnalysis& f = FFilter;
  std::string s = EnumOptionName(FilterTypeNames()[f.FilterType()]) + " filter, centre " +
                  Number(f.CenterFrequency()) + " Hz, bandwidth " + Number(f.Bandwidth()) +
                  " Hz, transitions " + Number(f.TransitionBW1()) + " and " +
                  Number(f.TransitionBW2()) + " Hz, " + Number(f.StopBandAtt()) + " dB, " +
                  std::to_string(f.FilterLength()) + " taps";
  if (FOptions.Up != 1 || FOptions.Down != 1)
    s += ", resampled by " + std::to_string(FOptions.Up) + "/" + std::to_string(FOptions.Down);
  return s;
}

}  // namespace vandrel::host
