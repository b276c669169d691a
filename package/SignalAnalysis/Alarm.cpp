#include "vandrel/SignalAnalysis/Alarm.h"

#include "Links.h"

namespace vandrel {

const TClassInfo& TAlarm::StaticClassInfo() {
  static const TClassInfo Info = MakeClassInfo<TAlarm, TComponent>("TAlarm", {});
  return Info;
}

void TAlarm::SetMPoint(TMeasuringPoint* Value) {
  analysis_detail::Relink(this, FMPoint, Value);
}

void TAlarm::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMPoint) FMPoint = nullptr;
}

void TAlarm::CalcAlarms() {
  // Three tests, each later one overriding: a NaN fails every comparison and
  // so stays green.
  if (!(FValue >= FWarning)) SetAlarmLevel(alGreen);
  if (FValue >= FWarning) SetAlarmLevel(alYellow);
  if (FValue >= FAlarm) SetAlarmLevel(alRed);
}

}  // namespace vandrel
