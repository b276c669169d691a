#include "vandrel/SignalAnalysis/TimeAnalysis.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "vandrel/Dsp.h"

namespace vandrel {

const TClassInfo& TTimeAnalysis::StaticClassInfo() {
  using C = TTimeAnalysis;
  // Stored so that a saved setup (a TTimeList's members included) comes back
  // as it was; no storage defaults, every setting is written.
  static const TClassInfo Info = MakeClassInfo<C, TAnalysis>(
      "TTimeAnalysis", {
                           Property("mSecs", &C::mSecs, &C::SetmSecs),
                           Property("ScaleFactor", &C::ScaleFactor, &C::SetScaleFactor),
                           Property("MPoint", &C::MPoint, &C::SetMPoint),
                           EnumProperty("Window", &C::Window, &C::SetWindow, TimeWindowNames()),
                       });
  return Info;
}

TTimeAnalysis::TTimeAnalysis(TComponent* AOwner)
    : TAnalysis(AOwner), FResultSignal(std::make_unique<TTImeSignal>()) {
  SetScaleFactor(1.0f);
  SetmSecs(true);
  SetWindow(wtRectangular);
}

TTimeAnalysis::~TTimeAnalysis() = default;

void TTimeAnalysis::SetMPoint(TMeasuringPoint* Value) {
  FMPoint = Value;
}

void TTimeAnalysis::AnalyzeData() {
  if (!FActive || FMPoint == nullptr || !FMPoint->Active()) return;
  TTImeSignal& source = *FMPoint->TimeSignal();
  TTImeSignal& result = *FResultSignal;
  result.SetLength(FMPoint->Length());
  const int32_t n = result.Length();
  float* data = result.Data();
  // A time point's Length can run ahead of its signal (set while SampleTime
  // is 0): only the samples the signal holds are copied, and the rest must
  // not keep values of an earlier run.
  const int32_t copied = std::min(source.Length(), n);
  CopyDataAll(copied, source.Data(), data);
  if (copied < n) SetToZero(n - copied, data + copied);

  result.SetMinX(source.MinX());
  const double span = FMPoint->SampleTime();
  result.SetMaxX(static_cast<float>(FmSecs ? span * 1000.0 : span));

  Scale(n, FScaleFactor, data);
  WindowSignal(FWindow, n, data);

  float value = 0;
  FindMaxA(n, data, value);
  result.SetMaxValue(value);
  source.SetMaxValue(value);
  FindMinA(n, data, value);
  result.SetMinValue(value);
  source.SetMinValue(value);
}

const TClassInfo& TAutoCorrAnalysis::StaticClassInfo() {
  using C = TAutoCorrAnalysis;
  static const TClassInfo Info = MakeClassInfo<C, TAnalysis>(
      "TAutoCorrAnalysis", {Property("MPoint", &C::MPoint, &C::SetMPoint)});
  return Info;
}

TAutoCorrAnalysis::TAutoCorrAnalysis(TComponent* AOwner)
    : TAnalysis(AOwner), FResultSignal(std::make_unique<TTImeSignal>()) {}

TAutoCorrAnalysis::~TAutoCorrAnalysis() = default;

void TAutoCorrAnalysis::SetMPoint(TMeasuringPoint* Value) {
  FMPoint = Value;
}

void TAutoCorrAnalysis::AnalyzeData() {
  if (!FActive || FMPoint == nullptr || !FMPoint->Active()) return;
  const TTImeSignal& source = *FMPoint->TimeSignal();
  const int32_t n = source.Length();
  // 2N values must have a signal length of their own.
  if (n > std::numeric_limits<int32_t>::max() / 2) throw EOutOfMemory();
  TTImeSignal& result = *FResultSignal;
  result.SetLength(2 * n);
  result.SetMaxX(static_cast<float>(2.0 * source.MaxX()));
  float* r = result.Data();
  // The correlation adds to what the result holds.
  SetToZero(2 * n, r);
  AutoCorrelation2(n, source.Data(), r);
  float value = 0;
  FindMinA(2 * n, r, value);
  result.SetMinValue(value);
  FindMaxA(2 * n, r, value);
  result.SetMaxValue(value);
}

}  // namespace vandrel
