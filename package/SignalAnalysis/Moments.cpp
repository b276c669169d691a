/*
 * Computes the second, third and fourth central moments of the samples of the point that a linked
 * mean analysis reads, and turns them into one number through the virtual FromMoments, where
 * kurtosis and skewness differ. CentralMoments works out its own mean from the samples and does
 * not read the mean analysis's Value. If the run conditions fail, AnalyzeData leaves the previous
 * value in place. Fewer than two samples, or no spread, give 0.
 */
#include "vandrel/SignalAnalysis/Moments.h"

#include <algorithm>
#include <cmath>

namespace vandrel {

namespace {

struct TMoments {
  bool Valid = false;  // at least two samples with a spread
  double M2 = 0, M3 = 0, M4 = 0;
};

// The central moments of the samples of Mean's point, or nothing when the
// run's conditions do not hold.
bool CentralMoments(const TMeanAnalysis* Mean, TMoments& Result) {
  if (Mean == nullptr) return false;
  const TMeasuringPoint* point = Mean->MPoint();
  if (point == nullptr || !point->Active()) return false;
  const TTImeSignal& signal = *point->TimeSignal();
  // Reads no more samples than both the point's Length and its signal's buffer allow, and never a
  // negative count.
  const int n = std::max(0, std::min(point->Length(), signal.Length()));
  const float* x = signal.Data();
  Result = {};
  // Returning true with Valid false makes AnalyzeData store 0, not keep the previous value.
  if (n < 2 || x == nullptr) return true;
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += x[i];
  const double mean = sum / n;
  double s2 = 0, s3 = 0, s4 = 0;
  for (int i = 0; i < n; ++i) {
    const double d = x[i] - mean;
    const double d2 = d * d;
    s2 += d2;
    s3 += d2 * d;
    s4 += d2 * d2;
  }
  Result.M2 = s2 / n;
  Result.M3 = s3 / n;
  Result.M4 = s4 / n;
  // M2 > 0 keeps the divisions in FromMoments away from zero.
  Result.Valid = Result.M2 > 0 && std::isfinite(Result.M2);
  return true;
}

float FiniteOrZero(double Value) {
  const float v = static_cast<float>(Value);
  return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------

const TClassInfo& TMomentAnalysis::StaticClassInfo() {
  using C = TMomentAnalysis;
  static const TClassInfo Info = MakeClassInfo<C, TSValueAnalysis>(
      "TMomentAnalysis", {Property("MeanAnalysis", &C::MeanAnalysis, &C::SetMeanAnalysis)});
  return Info;
}

void TMomentAnalysis::SetMeanAnalysis(TMeanAnalysis* Value) {
  FMeanAnalysis = Value;
}

void TMomentAnalysis::AnalyzeData() {
  if (!FActive) return;
  TMoments m;
  if (!CentralMoments(FMeanAnalysis, m)) return;
  FValue = m.Valid ? FiniteOrZero(FromMoments(m.M2, m.M3, m.M4)) : 0.0f;
}

// ---------------------------------------------------------------------------

const TClassInfo& TKurtosisAnalysis::StaticClassInfo() {
  static const TClassInfo Info =
      MakeClassInfo<TKurtosisAnalysis, TMomentAnalysis>("TKurtosisAnalysis", {});
  return Info;
}

double TKurtosisAnalysis::FromMoments(double M2, double, double M4) const {
  // Excess kurtosis, so a normal distribution gives about 0; samples {-1, 1} give M2 = 1, M4 = 1,
  // so 1 - 3 = -2.
  return M4 / (M2 * M2) - 3;
}

const TClassInfo& TSkewnessAnalysis::StaticClassInfo() {
  static const TClassInfo Info =
      MakeClassInfo<TSkewnessAnalysis, TMomentAnalysis>("TSkewnessAnalysis", {});
  return Info;
}

double TSkewnessAnalysis::FromMoments(double M2, double M3, double) const {
  // Samples {-1, 1} give M3 = 0, so skewness 0.
  return M3 / std::pow(M2, 1.5);
}

}  // namespace vandrel
