#include "vandrel/SignalAnalysis/ScalarAnalysis.h"

#include <algorithm>
#include <cmath>

#include "Links.h"
#include "vandrel/Dsp.h"

namespace vandrel {

using analysis_detail::Relink;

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
  Relink(this, FMPoint, Value, [this](const TComponent* c) { return RefersTo(c); });
}

void TSValueAnalysis::Notification(TComponent* AComponent, TOperation Operation) {
  TAnalysis::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMPoint) FMPoint = nullptr;
}

bool TSValueAnalysis::RefersTo(const TComponent* AComponent) const {
  return AComponent == FMPoint;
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
  Relink(this, FMPoint, Value, [this](const TComponent* c) { return RefersTo(c); });
}

void TMeanAnalysis::Notification(TComponent* AComponent, TOperation Operation) {
  TSValueAnalysis::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMPoint) FMPoint = nullptr;
}

bool TMeanAnalysis::RefersTo(const TComponent* AComponent) const {
  return AComponent == FMPoint || TSValueAnalysis::RefersTo(AComponent);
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
  Relink(this, FMeanAnalysis, Value);
}

void TStdDevAnalysis::Notification(TComponent* AComponent, TOperation Operation) {
  TSValueAnalysis::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMeanAnalysis) FMeanAnalysis = nullptr;
}

bool TStdDevAnalysis::RefersTo(const TComponent* AComponent) const {
  return AComponent == FMeanAnalysis || TSValueAnalysis::RefersTo(AComponent);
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
  Relink(this, FMeanAnalysis, Value);
}

void TRMSAnalysis::Notification(TComponent* AComponent, TOperation Operation) {
  TSValueAnalysis::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMeanAnalysis) FMeanAnalysis = nullptr;
}

bool TRMSAnalysis::RefersTo(const TComponent* AComponent) const {
  return AComponent == FMeanAnalysis || TSValueAnalysis::RefersTo(AComponent);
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
  Relink(this, FMeanAnalysis, Value);
}

void TPEAKAnalysis::Notification(TComponent* AComponent, TOperation Operation) {
  TSValueAnalysis::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMeanAnalysis) FMeanAnalysis = nullptr;
}

bool TPEAKAnalysis::RefersTo(const TComponent* AComponent) const {
  return AComponent == FMeanAnalysis || TSValueAnalysis::RefersTo(AComponent);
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
  Relink(this, FPeakAnalysis, Value);
}

void TCRESTAnalysis::SetRMSAnalysis(TStdDevAnalysis* Value) {
  Relink(this, FRMSAnalysis, Value);
}

void TCRESTAnalysis::Notification(TComponent* AComponent, TOperation Operation) {
  TSValueAnalysis::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FPeakAnalysis) FPeakAnalysis = nullptr;
  if (AComponent == FRMSAnalysis) FRMSAnalysis = nullptr;
}

bool TCRESTAnalysis::RefersTo(const TComponent* AComponent) const {
  return AComponent == FPeakAnalysis || AComponent == FRMSAnalysis ||
         TSValueAnalysis::RefersTo(AComponent);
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
