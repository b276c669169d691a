#include "vandrel/SignalAnalysis/Alarm.h"

namespace vandrel {

const TClassInfo& TAlarm::StaticClassInfo() {
  using C = TAlarm;
  // Stored so that a saved alarm comes back with its thresholds, its value
  // and the level it last gave; no storage defaults, everything is written.
  static const TClassInfo Info = MakeClassInfo<C, TComponent>(
      "TAlarm",
      {
          Property("Alarm", &C::Alarm, &C::SetAlarm),
          Property("Warning", &C::Warning, &C::SetWarning),
          EnumProperty("AlarmLevel", &C::AlarmLevel, &C::SetAlarmLevel, AlarmLevelNames()),
          Property("MPoint", &C::MPoint, &C::SetMPoint),
          Property("Value", &C::Value, &C::SetValue),
      });
  return Info;
}

void TAlarm::SetMPoint(TMeasuringPoint* Value) {
  FMPoint = Value;
}

void TAlarm::CalcAlarms() {
  // Three tests, each later one overriding: a NaN fails every comparison and
  // so stays green.
  if (!(FValue >= FWarning)) SetAlarmLevel(alGreen);
  if (FValue >= FWarning) SetAlarmLevel(alYellow);
  if (FValue >= FAlarm) SetAlarmLevel(alRed);
}

}  // namespace vandrel
