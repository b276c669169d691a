/*
 * A measuring point with only a time signal: the length is kept exactly as given, and re-timing,
 * when CanRetime allows it, resizes the signal and sets its time axis.
 */
#include "vandrel/MeasuringPoint.h"

namespace vandrel {

const TClassInfo& TTimePoint::StaticClassInfo() {
  static const TClassInfo Info = MakeClassInfo<TTimePoint, TMeasuringPoint>("TTimePoint", {});
  return Info;
}

TTimePoint::TTimePoint(TComponent* AOwner) : TMeasuringPoint(AOwner) {
  FTimeSignal = std::make_unique<TTImeSignal>();
}

TTimePoint::~TTimePoint() {
  FTimeSignal.reset();
}

void TTimePoint::SetSampleTime(float Value) {
  FSampleTime = Value;
  if (CanRetime()) ApplyTimingChanges();
}

void TTimePoint::SetLength(int32_t Value) {
  // No rounding and no range check, so 0 and negative values are stored as well.
  FLength = Value;
  if (CanRetime()) ApplyTimingChanges();
}

void TTimePoint::ApplyTimingChanges() {
  FTimeSignal->SetLength(FLength);
  SetTimeAxis();
}

}  // namespace vandrel
