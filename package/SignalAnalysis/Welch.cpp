#include "vandrel/SignalAnalysis/Welch.h"

#include <algorithm>
#include <cmath>

#include "vandrel/Dsp.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel {

namespace {

constexpr int32_t kMaxSegment = 1 << 24;

}  // namespace

const std::vector<std::string>& WelchAveragingNames() {
  static const std::vector<std::string> Names = {"waMean", "waExponential", "waPeakHold",
                                                 "waMinHold"};
  return Names;
}

const std::vector<std::string>& WelchScalingNames() {
  static const std::vector<std::string> Names = {"wsAmplitude", "wsRMS", "wsPower", "wsDensity"};
  return Names;
}

const TClassInfo& TWelchAnalysis::StaticClassInfo() {
  using C = TWelchAnalysis;
  static const TClassInfo Info = MakeClassInfo<C, TAnalysis>(
      "TWelchAnalysis",
      {
          Property("MPoint", &C::MPoint, &C::SetMPoint),
          Property("SegmentLength", &C::SegmentLength, &C::SetSegmentLength,
                   std::optional<int32_t>(1024)),
          Property("Overlap", &C::Overlap, &C::SetOverlap, std::optional(50.0f)),
          EnumProperty("Window", &C::Window, &C::SetTimeWindow, TimeWindowNames(),
                       std::optional(wtHanning)),
          EnumProperty("Averaging", &C::Averaging, &C::SetAveraging, WelchAveragingNames(),
                       std::optional(waMean)),
          EnumProperty("Scaling", &C::Scaling, &C::SetScaling, WelchScalingNames(),
                       std::optional(wsRMS)),
          Property("Detrend", &C::Detrend, &C::SetDetrend, std::optional(true)),
          Property("ExponentialDecay", &C::ExponentialDecay, &C::SetExponentialDecay,
                   std::optional<int32_t>(5)),
          Property("Accumulate", &C::Accumulate, &C::SetAccumulate, std::optional(false)),
      });
  return Info;
}

TWelchAnalysis::TWelchAnalysis(TComponent* AOwner)
    : TAnalysis(AOwner), FResult(std::make_unique<TSpectrum>()) {
  FDirty = true;
}

TWelchAnalysis::~TWelchAnalysis() = default;

void TWelchAnalysis::Changed() {
  FDirty = true;
  ResetAverage();
}

void TWelchAnalysis::ResetAverage() {
  FAverages = 0;
  FMeanSquare.clear();
}

void TWelchAnalysis::SetMPoint(TMeasuringPoint* Value) {
  FMPoint = Value;
  Changed();
}

void TWelchAnalysis::Notification(TComponent* AComponent, TOperation Operation) {
  TAnalysis::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMPoint) ResetAverage();
}

void TWelchAnalysis::SetSegmentLength(int32_t Value) {
  int32_t n = 2;
  while (n < Value && n < kMaxSegment) n *= 2;
  FSegmentLength = n;
  Changed();
}

void TWelchAnalysis::SetOverlap(float Value) {
  FOverlap = std::isnan(Value) ? 0.0f : std::clamp(Value, 0.0f, 90.0f);
  Changed();
}

void TWelchAnalysis::SetTimeWindow(TTimeWindow Value) {
  FWindow = Value >= wtRectangular && Value <= wtExponent ? Value : wtRectangular;
  Changed();
}

void TWelchAnalysis::SetAveraging(TWelchAveraging Value) {
  FAveraging = Value >= waMean && Value <= waMinHold ? Value : waMean;
  Changed();
}

void TWelchAnalysis::SetScaling(TWelchScaling Value) {
  // The average is kept in mean square: a new scaling applies to it as it is.
  FScaling = Value >= wsAmplitude && Value <= wsDensity ? Value : wsRMS;
  FDirty = true;
}

void TWelchAnalysis::SetDetrend(bool Value) {
  FDetrend = Value;
  Changed();
}

void TWelchAnalysis::SetExponentialDecay(int32_t Value) {
  FExponentialDecay = Value < 1 ? 1 : Value;
  Changed();
}

void TWelchAnalysis::SetAccumulate(bool Value) {
  FAccumulate = Value;
  Changed();
}

namespace {

// One-sided mean square per line of the one-based transform B of a segment
// of 2 Half samples, times Norm: a sinusoid on line k reads A^2 / 2.
void Periodogram(const float* B, int32_t Half, double Norm, double* P) {
  P[0] = static_cast<double>(B[1]) * B[1] * Norm;
  P[Half] = static_cast<double>(B[2]) * B[2] * Norm;
  for (int32_t k = 1; k < Half; ++k) {
    const double re = B[2 * k + 1], im = B[2 * k + 2];
    P[k] = 2 * (re * re + im * im) * Norm;
  }
}

// Takes the line P of the segment after Count others into the average A.
void Average(TWelchAveraging Mode, int32_t Decay, uint32_t Count, double P, double& A) {
  if (Count == 0) {
    A = P;
    return;
  }
  switch (Mode) {
    case waMean:
      A += (P - A) / (Count + 1.0);
      break;
    case waExponential:
      A += (P - A) / Decay;
      break;
    // Written so that a NaN line takes over and stays visible.
    case waPeakHold:
      if (!(P <= A)) A = P;
      break;
    case waMinHold:
      if (!(P >= A)) A = P;
      break;
  }
}

// A line's mean square MS as the scaling shows it. Real: the line at 0 Hz or
// at half the sampling rate.
double Scaled(TWelchScaling Scaling, double MS, bool Real, double Density) {
  switch (Scaling) {
    case wsAmplitude:
      return std::sqrt(Real ? MS : 2 * MS);
    case wsRMS:
      return std::sqrt(MS);
    case wsPower:
      return Real ? MS : 2 * MS;
    case wsDensity:
      return MS * Density;
  }
  return 0;
}

}  // namespace

int32_t TWelchAnalysis::SegmentStep() const {
  const auto shared = static_cast<int32_t>(std::lround(FSegmentLength * (FOverlap / 100.0)));
  return std::max(1, FSegmentLength - shared);
}

void TWelchAnalysis::AnalyzeData() {
  if (!FActive || FMPoint == nullptr || !FMPoint->Active()) return;
  const TTImeSignal& signal = *FMPoint->TimeSignal();
  const int32_t n = std::max(0, std::min(FMPoint->Length(), signal.Length()));
  const int32_t seg = FSegmentLength;
  if (n < seg || signal.Data() == nullptr || !(FMPoint->SampleTime() > 0)) return;
  const double fs = FMPoint->Length() / static_cast<double>(FMPoint->SampleTime());
  if (!std::isfinite(fs) || fs <= 0) return;

  const int32_t lines = seg / 2 + 1;
  auto window = AllocFloats(static_cast<size_t>(seg));
  auto buffer = AllocFloats(static_cast<size_t>(seg) + 1);
  std::vector<double> periodogram(static_cast<size_t>(lines));
  std::vector<double> average = FAccumulate && FMeanSquare.size() == static_cast<size_t>(lines)
                                    ? FMeanSquare
                                    : std::vector<double>(static_cast<size_t>(lines), 0.0);
  uint32_t count = FAccumulate && !FMeanSquare.empty() ? FAverages : 0;

  float* w = window.get();
  std::fill(w, w + seg, 1.0f);
  WindowSignal(FWindow, seg, w);
  double s1 = 0, s2 = 0;
  for (int32_t i = 0; i < seg; ++i) {
    s1 += w[i];
    s2 += static_cast<double>(w[i]) * w[i];
  }
  // A window whose weights sum to 0 has no coherent gain; none of the seven
  // does, but the guard keeps the quotients finite.
  if (s1 == 0) return;

  const float* x = signal.Data();
  float* b = buffer.get();
  const int32_t step = SegmentStep();
  const int32_t half = seg / 2;
  for (int64_t start = 0; start + seg <= n; start += step) {
    float* data = b + 1;  // the one-based transform's element 1
    CopyDataAll(seg, x + start, data);
    if (FDetrend) {
      double mean = 0;
      for (int32_t i = 0; i < seg; ++i) mean += data[i];
      RemoveDC(seg, static_cast<float>(mean / seg), data);
    }
    for (int32_t i = 0; i < seg; ++i) data[i] *= w[i];
    FFTReal(b, half, 1);
    Periodogram(b, half, 1.0 / (s1 * s1), periodogram.data());
    for (int32_t k = 0; k < lines; ++k)
      Average(FAveraging, FExponentialDecay, count, periodogram[k], average[k]);
    ++count;
  }

  FResult->SetLength(lines);
  float* out = FResult->Amplt();
  float* phase = FResult->Phase();
  // Mean square per Hz: divided by the window's noise bandwidth in Hz,
  // fs sum(w^2) / (sum w)^2.
  const double density = s1 * s1 / (fs * s2);
  for (int32_t k = 0; k < lines; ++k) {
    const double ms = average[k];
    // The lines at 0 Hz and at half the sampling rate hold a real term alone:
    // a constant, or a cosine sampled at its peaks, of amplitude A has mean
    // square A^2 there, not A^2 / 2.
    out[k] = static_cast<float>(Scaled(FScaling, ms, k == 0 || k == half, density));
    phase[k] = 0;
  }
  FResult->SetMinX(0);
  FResult->SetMaxX(static_cast<float>(fs / 2));
  float value = 0;
  FindMaxA(lines, out, value);
  FResult->SetMaxValue(value);
  FindMinA(lines, out, value);
  FResult->SetMinValue(value);

  FMeanSquare = std::move(average);
  FAverages = count;
  FResultFacts = SettingsFacts(fs / seg, FMPoint->SensorUnits());
  FDirty = false;
}

TSpectrumFacts TWelchAnalysis::SettingsFacts(double LineSpacing, const std::string& Units) const {
  static constexpr TSpectrumQuantity kQuantity[] = {sqPeak, sqRMS, sqPower, sqDensity};
  TSpectrumFacts f;
  f.Quantity = kQuantity[FScaling];
  f.Unit = SpectrumUnit(f.Quantity, Units);
  f.Window = WindowFactsOf(FWindow, FSegmentLength);
  f.SegmentLength = FSegmentLength;
  f.Lines = FSegmentLength / 2 + 1;
  f.LineSpacing = LineSpacing;
  f.NoiseBandwidthHz = f.Window.NoiseBandwidthLines * f.LineSpacing;
  f.Averages = FAverages;
  return f;
}

TSpectrumFacts TWelchAnalysis::Describe() const {
  if (FResult->Length() > 0) return FResultFacts;
  const std::string units = FMPoint != nullptr ? FMPoint->SensorUnits() : std::string();
  const double spacing =
      FMPoint != nullptr && FMPoint->SampleTime() > 0 && FMPoint->Length() > 0
          ? FMPoint->Length() / static_cast<double>(FMPoint->SampleTime()) / FSegmentLength
          : 0.0;
  return SettingsFacts(spacing, units);
}

}  // namespace vandrel
