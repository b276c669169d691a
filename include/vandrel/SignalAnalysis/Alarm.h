// Alarms: grade a value against a warning and an alarm threshold.
#pragma once

#include "vandrel/Export.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis/Types.h"
#include "vandrel/platform/Component.h"
#include "vandrel/platform/Link.h"
#include "vandrel/platform/List.h"

namespace vandrel {

// The host hands a value (typically a scalar analysis's Value) to the alarm
// and calls CalcAlarms; AlarmLevel then tells green, yellow or red.
class VANDREL_API TAlarm : public TComponent {
  VANDREL_CLASS_INFO()

 public:
  // Thresholds 0, alGreen, no point, Value 0.
  explicit TAlarm(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

  float Alarm() const { return FAlarm; }
  float Warning() const { return FWarning; }
  TAlarmLevel AlarmLevel() const { return FAlarmLevel; }
  // Held for the host; CalcAlarms does not read it. Not owned; dropped when
  // the point is destroyed.
  TMeasuringPoint* MPoint() const { return FMPoint; }
  float Value() const { return FValue; }

  // The setters only store.
  void SetAlarm(float Value) { FAlarm = Value; }
  void SetWarning(float Value) { FWarning = Value; }
  void SetAlarmLevel(TAlarmLevel Value) { FAlarmLevel = Value; }
  void SetMPoint(TMeasuringPoint* Value);
  void SetValue(float Value) { FValue = Value; }

  // Value >= Alarm gives alRed (whatever Warning is), otherwise Value >=
  // Warning gives alYellow, otherwise alGreen. Reaching a threshold counts;
  // a value that is not a number is alGreen.
  virtual void CalcAlarms();

 private:
  float FAlarm = 0;
  float FWarning = 0;
  TAlarmLevel FAlarmLevel = alGreen;
  TLink<TMeasuringPoint> FMPoint{this};
  float FValue = 0;
};

// A plain list for the host's alarms; the package neither creates nor fills
// one, and it owns nothing.
class VANDREL_API TAlarmList : public TList {
 public:
  using TList::TList;
};

}  // namespace vandrel
