#include "FilterOptions.h"

#include <bit>
#include <cstdio>
#include <stdexcept>

#include "OptionValues.h"
#include "vandrel/SignalAnalysis/Types.h"

namespace vandrel::host {

namespace {

constexpr int kMaxFactor = 1000;
constexpr int32_t kMaxTaps = 5000;                 // the longest filter the component designs
constexpr int64_t kMaxSamples = int64_t{1} << 28;  // the longest signal a point holds

std::string Number(double V) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", V);
  return text;
}

}  // namespace

bool ParseFilterOption(TArgs& A, TFilterOptions& O, const char* TypeOption) {
  if (A.Is(TypeOption))
    O.Type = static_cast<TFilterType>(ParseEnumOption("filter type", A.Value(), FilterTypeNames()));
  else if (A.Is("--centre"))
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
  for (const auto& [name, value] : {std::pair{"centre", O.Centre},
                                    {"bandwidth", O.Bandwidth},
                                    {"transition1", O.Transition1},
                                    {"transition2", O.Transition2}})
    if (value < 0)
      throw EUsageError(std::string("invalid ") + name + " '" + Number(value) + "' (0 or more)");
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
    default:
      if (!t1 || !t2)
        throw EUsageError(
            "a " + EnumOptionName(FilterTypeNames()[O.Type]) +
            " filter needs --transition1 and --transition2 (below and above its band)");
  }
}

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
  // The band must lie within 0 .. fN of the signal, where the component
  // would otherwise move it silently. An interpolating filter runs on the
  // signal at Up times its rate, while the component places the band
  // against the input's rate: the real band is Up times the designed one.
  const double fN = FPoint.Length() / (2.0 * FPoint.SampleTime()) * o.Up;
  const double lower = o.Centre - o.Bandwidth / 2.0, upper = o.Centre + o.Bandwidth / 2.0;
  double low = lower, high = upper;
  if (o.Type == ftLowPass) high += o.Transition1;
  if (o.Type == ftHighPass) low -= o.Transition2;
  if (o.Type == ftBandPass || o.Type == ftBandStop) low -= o.Transition1, high += o.Transition2;
  if (low < 0 || high > fN || (o.Centre > fN - o.Up && o.Centre != 0))
    throw EUsageError("the filter's band and transitions span " + Number(low) + " to " +
                      Number(high) + " Hz; they must lie within 0 to " + Number(fN) +
                      " Hz, the Nyquist frequency of the signal, with the centre below " +
                      Number(fN - o.Up) + " Hz");

  const auto up = static_cast<float>(o.Up);
  const float centre = o.Centre / up, bandwidth = o.Bandwidth / up;
  const float transition1 = o.Transition1 / up, transition2 = o.Transition2 / up;
  FFilter.SetFilterType(o.Type);
  FFilter.SetCenterFrequency(centre);
  FFilter.SetBandwidth(bandwidth);
  FFilter.SetTransitionBW1(transition1);
  FFilter.SetTransitionBW2(transition2);
  FFilter.SetStopBandAtt(o.Attenuation);
  FFilter.SetUpSample(o.Up);
  FFilter.SetDownSample(o.Down);
  FFilter.Initialize();
  if (!FFilter.Initialized() || FFilter.Dirty())
    throw std::runtime_error("the filter could not be designed (" + Describe() + ")");
  if (FFilter.FilterType() != o.Type || FFilter.CenterFrequency() != centre ||
      FFilter.Bandwidth() != bandwidth || FFilter.TransitionBW1() != transition1 ||
      FFilter.TransitionBW2() != transition2)
    throw EUsageError("the filter's band does not fit the signal (designed as " + Describe() + ")");
  if (FFilter.FilterLength() >= kMaxTaps)
    std::fprintf(stderr,
                 "vandrel %s: the transitions ask for more than %d taps; the filter is cut to %d, "
                 "its transitions are wider than asked\n",
                 FCommand.c_str(), kMaxTaps, kMaxTaps);
  std::fprintf(stderr, "vandrel %s: %s\n", FCommand.c_str(), Describe().c_str());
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

  if (length % FOptions.Down != 0)
    throw EUsageError("a signal of " + std::to_string(length) + " samples cannot be decimated by " +
                      std::to_string(FOptions.Down) + " (give lengths that --down divides)");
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
  if (FPoint.Length() != expected)
    throw std::runtime_error("the filter produced " + std::to_string(FPoint.Length()) +
                             " samples for " + std::to_string(produced));
  // Interpolation puts Up - 1 zeros between the samples, which the filter
  // averages in: Up brings the signal back to its level.
  if (FOptions.Up > 1) {
    float* data = FPoint.TimeSignal()->Data();
    const auto up = static_cast<float>(FOptions.Up);
    for (int64_t i = 0; i < produced; ++i) data[i] *= up;
  }
}

std::string TRecordFilter::Describe() const {
  const TFIRFilterAnalysis& f = FFilter;
  const double up = FOptions.Up;  // the designed band is 1/Up of the real one
  std::string s = EnumOptionName(FilterTypeNames()[f.FilterType()]) + " filter, centre " +
                  Number(up * f.CenterFrequency()) + " Hz, bandwidth " +
                  Number(up * f.Bandwidth()) + " Hz, transitions " +
                  Number(up * f.TransitionBW1()) + " and " + Number(up * f.TransitionBW2()) +
                  " Hz, " + Number(f.StopBandAtt()) + " dB, " + std::to_string(f.FilterLength()) +
                  " taps";
  if (FOptions.Up != 1 || FOptions.Down != 1)
    s += ", resampled by " + std::to_string(FOptions.Up) + "/" + std::to_string(FOptions.Down);
  return s;
}

}  // namespace vandrel::host
