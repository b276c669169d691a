/*
 * Measures the envelope of a point's record. The run copies the record into an owned time point
 * and optionally band-passes it with an owned FIR component, dropping the filter's start-up
 * outputs. It then forms the analytic signal's magnitude by FFT and writes it to an owned spectrum
 * point, whose amplitude spectrum an owned TAmpltAnalysis computes. FValue becomes the strongest
 * line, or the largest line within a tolerance of a fault frequency. The owned objects are wired
 * once in the constructor. Setters store clamped values and call Changed.
 */
#include "vandrel/SignalAnalysis/Envelope.h"

#include <algorithm>
#include <cmath>

#include "vandrel/Dsp.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel {

namespace {

float NonNegative(float Value) {
  return Value >= 0 ? Value : 0.0f;
}

}  // namespace

const TClassInfo& TEnvelopeAnalysis::StaticClassInfo() {
  using C = TEnvelopeAnalysis;
  static const TClassInfo Info = MakeClassInfo<C, TAnalysis>(
      "TEnvelopeAnalysis",
      {
          Property("MPoint", &C::MPoint, &C::SetMPoint),
          Property("BandLow", &C::BandLow, &C::SetBandLow, std::optional(0.0f)),
          Property("BandHigh", &C::BandHigh, &C::SetBandHigh, std::optional(0.0f)),
          Property("TransitionWidth", &C::TransitionWidth, &C::SetTransitionWidth,
                   std::optional(0.0f)),
          Property("StopBandAtt", &C::StopBandAtt, &C::SetStopBandAtt, std::optional(60.0f)),
          EnumProperty("Window", &C::Window, &C::SetTimeWindow, TimeWindowNames(),
                       std::optional(wtHanning)),
          Property("FaultFrequency", &C::FaultFrequency, &C::SetFaultFrequency,
                   std::optional(0.0f)),
          Property("FaultTolerance", &C::FaultTolerance, &C::SetFaultTolerance,
                   std::optional(3.0f)),
      });
  return Info;
}

TEnvelopeAnalysis::TEnvelopeAnalysis(TComponent* AOwner)
    : TAnalysis(AOwner),
      FBandPoint(std::make_unique<TTimePoint>()),
      FFilter(std::make_unique<TFIRFilterAnalysis>()),
      FEnvelopePoint(std::make_unique<TSpectrumPoint>()),
      FSpectrum(std::make_unique<TAmpltAnalysis>()) {
  // The band is designed for each record's length and rate in the run, not
  // on every setting.
  FFilter->SetAutoCalculate(false);
  FFilter->SetMPoint(FBandPoint.get());
  FSpectrum->SetMPoint(FEnvelopePoint.get());
  FSpectrum->SetDCDump(true);
  FSpectrum->SetTimeWindow(FWindow);
  FDirty = true;
}

TEnvelopeAnalysis::~TEnvelopeAnalysis() = default;

void TEnvelopeAnalysis::SetMPoint(TMeasuringPoint* Value) {
  FMPoint = Value;
  Changed();
}

void TEnvelopeAnalysis::SetBandLow(float Value) {
  FBandLow = NonNegative(Value);
  Changed();
}

void TEnvelopeAnalysis::SetBandHigh(float Value) {
  FBandHigh = NonNegative(Value);
  Changed();
}

void TEnvelopeAnalysis::SetTransitionWidth(float Value) {
  FTransitionWidth = NonNegative(Value);
  Changed();
}

void TEnvelopeAnalysis::SetStopBandAtt(float Value) {
  // An attenuation outside 1 to 150 keeps the previous value, but Changed still runs.
  if (Value >= 1 && Value <= 150) FStopBandAtt = Value;
  Changed();
}

void TEnvelopeAnalysis::SetTimeWindow(TTimeWindow Value) {
  // An unknown window becomes rectangular and is passed on, so the inner spectrum always uses the
  // same window as this analysis.
  FWindow = Value >= wtRectangular && Value <= wtExponent ? Value : wtRectangular;
  FSpectrum->SetTimeWindow(FWindow);
  Changed();
}

void TEnvelopeAnalysis::SetFaultFrequency(float Value) {
  FFaultFrequency = NonNegative(Value);
  Changed();
}

void TEnvelopeAnalysis::SetFaultTolerance(float Value) {
  FFaultTolerance = NonNegative(Value);
  Changed();
}

// Designs and runs the band-pass for this record's rate. The transition width defaults to a
// quarter of the band and is capped by the low edge and by the room above the high edge. For
// example, 500 to 2500 Hz at 10000 Hz gives min(500, 500, 2500) = 500.
bool TEnvelopeAnalysis::BandPass(double SampleRate) {
  const double lo = FBandLow, hi = FBandHigh;
  double width = FTransitionWidth > 0 ? FTransitionWidth : (hi - lo) / 4;
  width = std::min({width, lo, SampleRate / 2 - hi});
  if (!(width > 0)) return false;
  TFIRFilterAnalysis& f = *FFilter;
  f.SetFilterType(ftBandPass);
  f.SetCenterFrequency(static_cast<float>((lo + hi) / 2));
  f.SetBandwidth(static_cast<float>(hi - lo));
  f.SetTransitionBW1(static_cast<float>(width));
  f.SetTransitionBW2(static_cast<float>(width));
  f.SetStopBandAtt(FStopBandAtt);
  // Initialize restarts the delay line, so each record is filtered alone; a
  // design the FIR component refuses leaves it dirty.
  f.Initialize();
  // A refused design returns false, and the caller then abandons the run.
  if (f.Dirty() || !f.Initialized()) return false;
  f.ProcessData();
  // The tap count becomes the number of leading outputs the caller skips.
  FFilterLength = f.Taps()->Length();
  return true;
}

void TEnvelopeAnalysis::AnalyzeData() {
  if (!FActive || FMPoint == nullptr || !FMPoint->Active()) return;
  const TTImeSignal& signal = *FMPoint->TimeSignal();
  // n is bounded by both the point's length and its signal's length, and is never negative.
  const int32_t n = std::max(0, std::min(FMPoint->Length(), signal.Length()));
  if (n < 16 || signal.Data() == nullptr || !(FMPoint->SampleTime() > 0)) return;
  // SampleTime is the record's duration, so for example 1024 samples over 0.1 s gives 10240 Hz.
  const double fs = FMPoint->Length() / static_cast<double>(FMPoint->SampleTime());
  if (!std::isfinite(fs) || fs <= 0) return;

  FBandPoint->SetLength(n);
  FBandPoint->SetSampleTime(static_cast<float>(n / fs));
  // Stops if the internal point did not take the requested size.
  if (FBandPoint->Length() != n || FBandPoint->TimeSignal()->Length() < n) return;
  CopyDataAll(n, signal.Data(), FBandPoint->TimeSignal()->Data());
  int32_t skip = 0;
  FFilterLength = 0;
  // Without a valid band below Nyquist, the raw record is enveloped unfiltered with nothing
  // skipped.
  if (FBandLow > 0 && FBandLow < FBandHigh && FBandHigh < fs / 2) {
    if (!BandPass(fs)) return;
    // The filter's first taps-many outputs still see the zeros it started from.
    skip = FFilterLength;
  }
  const int32_t left = std::min(FBandPoint->Length(), FBandPoint->TimeSignal()->Length()) - skip;
  if (left < 16) return;
  // m becomes the largest power of two, at least 16, that fits in left: for 1000 samples it climbs
  // 16, 32 and so on up to 512.
  int32_t m = 16;
  while (m <= left / 2) m *= 2;

  // The analytic signal: the spectrum's positive half doubled, the negative
  // half removed. Four1's kernel has the opposite sign of the usual
  // convention, which conjugates the analytic signal but not its magnitude.
  auto work = AllocFloats(2 * static_cast<size_t>(m) + 1);
  float* z = work.get();
  const float* y = FBandPoint->TimeSignal()->Data() + skip;
  // Four1 takes one-based interleaved complex data: real at 2j+1, imaginary at 2j+2. Element 0 is
  // unused.
  for (int32_t j = 0; j < m; ++j) {
    z[2 * j + 1] = y[j];
    z[2 * j + 2] = 0;
  }
  Four1(z, m, 1);
  // DC (k = 0) and Nyquist (k = m/2) stay single; lines strictly between them double.
  for (int32_t k = 1; k < m / 2; ++k) {
    z[2 * k + 1] *= 2;
    z[2 * k + 2] *= 2;
  }
  for (int32_t k = m / 2 + 1; k < m; ++k) {
    z[2 * k + 1] = 0;
    z[2 * k + 2] = 0;
  }
  // The inverse transform is unscaled, which is why each magnitude is divided by m below.
  Four1(z, m, -1);

  FEnvelopePoint->SetLength(m);
  // The duration m/fs keeps the envelope at the input's sample rate.
  FEnvelopePoint->SetSampleTime(static_cast<float>(m / fs));
  float* env = FEnvelopePoint->TimeSignal()->Data();
  for (int32_t j = 0; j < m; ++j)
    env[j] = static_cast<float>(std::hypot(static_cast<double>(z[2 * j + 1]), z[2 * j + 2]) / m);
  work.reset();
  FSpectrum->AnalyzeData();

  const TSpectrum& spectrum = *FEnvelopePoint->Spectrum();
  const float* a = spectrum.Amplt();
  const int32_t lines = spectrum.Length();
  // The line spacing is 1 / duration; for example 512 samples at 10240 Hz span 0.05 s, giving 20
  // Hz.
  const double df = 1.0 / FEnvelopePoint->SampleTime();
  int32_t strongest = 1;
  for (int32_t k = 2; k < lines; ++k)
    if (a[k] > a[strongest]) strongest = k;
  FPeakFrequency = static_cast<float>(strongest * df);
  if (FFaultFrequency > 0) {
    const double f = FFaultFrequency;
    const double half = std::max(f * FFaultTolerance / 100, df);
    const double first = std::max(1.0, std::ceil((f - half) / df));
    const double last = std::min(lines - 1.0, std::floor((f + half) / df));
    float best = 0;
    // When the window holds no line (first > last), the value is 0.
    for (double k = first; k <= last; ++k) best = std::max(best, a[static_cast<int32_t>(k)]);
    FValue = best;
  } else {
    FValue = a[strongest];
  }
  FDirty = false;
}

TSpectrumFacts TEnvelopeAnalysis::Describe() const {
  // Reports the spectrum facts of the inner envelope spectrum, not of the input point.
  return DescribeSpectrum(*FSpectrum);
}

}  // namespace vandrel
