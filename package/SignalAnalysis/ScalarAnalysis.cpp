#include "vandrel/SignalAnalysis/ScalarAnalysis.h"

#include <algorithm>
#include <cmath>

#include "vandrel/Dsp.h"

namespace vandrel {

namespace {

// The samples an analysis of Point reads: the first Length of its time
// signal. A time point's Length can differ from what its signal holds (set
// while SampleTime is 0, or 0 and below); never more than the signal holds.
struct TSamples {
  int n = 0;
  const float* Data = nullptr;
};

TSamples SamplesOf(const TMeasuringPoint& Point) {
  const TTImeSignal& signal = *Point.TimeSignal();
  return {std::max(0, std::min(Point.Length(), signal.Length())), signal.Data()};
}

// The point an analysis linked to Mean runs on, or null when the run's
// conditions do not hold (no mean analysis, no point, an inactive point).
TMeasuringPoint* RunnablePoint(const TMeanAnalysis* Mean) {
  if (Mean == nullptr) return nullptr;
  TMeasuringPoint* point = Mean->MPoint();
  return point != nullptr && point->Active() ? point : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------

const TClassInfo& TSValueAnalysis::StaticClassInfo() {
  using C = TSValueAnalysis;
  // The settings and links are stored so that a saved chain comes back as it
  // was; Value, a result, is not. No storage defaults: everything is written.
  static const TClassInfo Info = MakeClassInfo<C, TAnalysis>(
      "TSValueAnalysis", {
                             Property("Minimum", &C::Minimum, &C::SetMinimum),
                             Property("OutputString", &C::OutputString, &C::SetOutputString),
                             Property("MPoint", &C::MPoint, &C::SetMPoint),
                             Property("Precision", &C::Precision, &C::SetPrecision),
                         });
  return Info;
}

TSValueAnalysis::TSValueAnalysis(TComponent* AOwner) : TAnalysis(AOwner) {
  FValue = 0;
}

void TSValueAnalysis::SetMPoint(TMeasuringPoint* Value) {
  FMPoint = Value;
}

// ---------------------------------------------------------------------------

const TClassInfo& TMeanAnalysis::StaticClassInfo() {
  using C = TMeanAnalysis;
  // Its own point replaces the inherited MPoint in the form: the one the
  // computation reads is the one stored.
  static const TClassInfo Info = MakeClassInfo<C, TSValueAnalysis>(
      "TMeanAnalysis", {Property("MPoint", &C::MPoint, &C::SetMPoint)});
  return Info;
}

void TMeanAnalysis::SetMPoint(TMeasuringPoint* Value) {
  FMPoint = Value;
}

void TMeanAnalysis::AnalyzeData() {
  if (!FActive || FMPoint == nullptr || !FMPoint->Active()) return;
  const TSamples s = SamplesOf(*FMPoint);
  FValue = MeanValue(s.n, s.Data);
}

// ---------------------------------------------------------------------------

const TClassInfo& TStdDevAnalysis::StaticClassInfo() {
  using C = TStdDevAnalysis;
  static const TClassInfo Info = MakeClassInfo<C, TSValueAnalysis>(
      "TStdDevAnalysis", {Property("MeanAnalysis", &C::MeanAnalysis, &C::SetMeanAnalysis)});
  return Info;
}

void TStdDevAnalysis::SetMeanAnalysis(TMeanAnalysis* Value) {
  FMeanAnalysis = Value;
}

void TStdDevAnalysis::AnalyzeData() {
  if (!FActive) return;
  const TMeasuringPoint* point = RunnablePoint(FMeanAnalysis);
  if (point == nullptr) return;
  const TSamples s = SamplesOf(*point);
  FValue = StdDevValue(s.n, FMeanAnalysis->Value(), s.Data);
}

// ---------------------------------------------------------------------------

const TClassInfo& TRMSAnalysis::StaticClassInfo() {
  using C = TRMSAnalysis;
  static const TClassInfo Info = MakeClassInfo<C, TSValueAnalysis>(
      "TRMSAnalysis", {Property("MeanAnalysis", &C::MeanAnalysis, &C::SetMeanAnalysis)});
  return Info;
}

void TRMSAnalysis::SetMeanAnalysis(TMeanAnalysis* Value) {
  FMeanAnalysis = Value;
}

void TRMSAnalysis::AnalyzeData() {
  if (!FActive) return;
  const TMeasuringPoint* point = RunnablePoint(FMeanAnalysis);
  if (point == nullptr) return;
  const TSamples s = SamplesOf(*point);
  CalcRms(s.n, s.Data, FValue);
}

// ---------------------------------------------------------------------------

const TClassInfo& TPEAKAnalysis::StaticClassInfo() {
  using C = TPEAKAnalysis;
  static const TClassInfo Info = MakeClassInfo<C, TSValueAnalysis>(
      "TPEAKAnalysis", {
                           Property("MeanAnalysis", &C::MeanAnalysis, &C::SetMeanAnalysis),
                           Property("PeakAbs", &C::PeakAbs, &C::SetPeakAbs),
                       });
  return Info;
}

void TPEAKAnalysis::SetMeanAnalysis(TMeanAnalysis* Value) {
  FMeanAnalysis = Value;
}

void TPEAKAnalysis::AnalyzeData() {
  if (!FActive) return;
  const TMeasuringPoint* point = RunnablePoint(FMeanAnalysis);
  if (point == nullptr) return;
  const TTImeSignal& signal = *point->TimeSignal();
  const double m = FMeanAnalysis->Value();
  const double up = std::fabs(signal.MaxValue() - m);
  const double down = std::fabs(m - signal.MinValue());
  FValue = static_cast<float>(up > down ? up : down);
}

// ---------------------------------------------------------------------------

const TClassInfo& TCRESTAnalysis::StaticClassInfo() {
  using C = TCRESTAnalysis;
  static const TClassInfo Info = MakeClassInfo<C, TSValueAnalysis>(
      "TCRESTAnalysis", {
                            Property("PeakAnalysis", &C::PeakAnalysis, &C::SetPeakAnalysis),
                            Property("RMSAnalysis", &C::RMSAnalysis, &C::SetRMSAnalysis),
                        });
  return Info;
}

void TCRESTAnalysis::SetPeakAnalysis(TPEAKAnalysis* Value) {
  FPeakAnalysis = Value;
}

void TCRESTAnalysis::SetRMSAnalysis(TStdDevAnalysis* Value) {
  FRMSAnalysis = Value;
}

void TCRESTAnalysis::AnalyzeData() {
  FValue = 0;
  if (FPeakAnalysis == nullptr || FRMSAnalysis == nullptr) return;
  const double divisor = FRMSAnalysis->Value();
  if (divisor == 0) return;
  // A quotient that is no finite single (overflow, or a NaN operand) cannot
  // be formed either.
  const float q = static_cast<float>(std::fabs(FPeakAnalysis->Value() / divisor));
  if (std::isfinite(q)) FValue = q;
}

}  // namespace vandrel
