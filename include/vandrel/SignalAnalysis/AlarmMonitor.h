// An alarm monitor a plant can trust: warning and alarm thresholds with
// hysteresis, on- and off-delays, latching until acknowledged, and a
// sensor-fault state for data that cannot be graded (not a number, missing,
// a flat line, a clipped signal). TAlarm grades each value on its own; a
// plant needs an alarm that does not chatter around a threshold, ignores a
// single spike, stays up until someone has seen it, and never shows green
// for a broken sensor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vandrel/Export.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis/Types.h"
#include "vandrel/platform/Component.h"
#include "vandrel/platform/Link.h"

namespace vandrel {

// What the monitor shows: a confirmed level, or that the data could not be
// graded.
enum TMonitorState : int32_t { msGreen, msYellow, msRed, msSensorFault };

// Why the last evaluation could not be graded.
enum TSensorFault : int32_t { sfNone, sfNotANumber, sfMissing, sfFlatLine, sfClipped };

// Unit of OnDelay and OffDelay.
enum TDelayUnit : int32_t { duEvaluations, duSeconds };

VANDREL_API const std::vector<std::string>& MonitorStateNames();
VANDREL_API const std::vector<std::string>& SensorFaultNames();
VANDREL_API const std::vector<std::string>& DelayUnitNames();

class VANDREL_API TAlarmMonitor : public TComponent {
  VANDREL_CLASS_INFO()

 public:
  // Thresholds 0, no hysteresis, no delays (in evaluations), not latching,
  // no point, flat-line limit 0, no clip level, 3 clip samples; green.
  explicit TAlarmMonitor(TComponent* AOwner = nullptr);

  // A value reaching Warning (Alarm) raises yellow (red), as with TAlarm.
  float Warning() const { return FWarning; }
  float Alarm() const { return FAlarm; }
  // A confirmed level falls only when the value has dropped to its threshold
  // minus Hysteresis or below.
  float Hysteresis() const { return FHysteresis; }
  // A higher level is confirmed once its condition has held for OnDelay, a
  // lower one once the higher condition has been gone for OffDelay: in
  // consecutive evaluations (0 and 1 act at once), or in seconds of the
  // evaluations' Time.
  float OnDelay() const { return FOnDelay; }
  float OffDelay() const { return FOffDelay; }
  TDelayUnit DelayUnit() const { return FDelayUnit; }
  // When true, the highest level confirmed stays shown until Acknowledge; a
  // level acknowledged while its condition holds falls with the condition.
  bool Latching() const { return FLatching; }
  // The point whose time signal each evaluation checks for sensor faults;
  // optional, not owned, dropped when destroyed.
  TMeasuringPoint* MPoint() const { return FMPoint; }
  // A signal whose peak-to-peak value is at or below this is a flat line
  // (a dead sensor or an open cable); negative disables the check.
  float FlatLineLimit() const { return FFlatLineLimit; }
  // A signal with at least ClipSamples samples whose magnitude reaches
  // ClipLevel is clipped (the converter or amplifier saturated); a ClipLevel
  // of 0 or below disables the check.
  float ClipLevel() const { return FClipLevel; }
  int32_t ClipSamples() const { return FClipSamples; }

  // Negative and NaN delays and hysteresis are stored as 0; codes outside
  // the enumeration as duEvaluations; ClipSamples below 1 as 1.
  void SetWarning(float Value) { FWarning = Value; }
  void SetAlarm(float Value) { FAlarm = Value; }
  void SetHysteresis(float Value);
  void SetOnDelay(float Value);
  void SetOffDelay(float Value);
  void SetDelayUnit(TDelayUnit Value);
  void SetLatching(bool Value);
  void SetMPoint(TMeasuringPoint* Value);
  void SetFlatLineLimit(float Value) { FFlatLineLimit = Value; }
  void SetClipLevel(float Value) { FClipLevel = Value; }
  void SetClipSamples(int32_t Value) { FClipSamples = Value < 1 ? 1 : Value; }

  // Grades Value (taken at Time seconds, which only duSeconds reads). A
  // value that is not finite, a non-finite Time under duSeconds, or a fault
  // of the point's signal gives msSensorFault and restarts the delays; the
  // confirmed level is kept for when the data is good again.
  void Evaluate(float Value, double Time = 0);
  // No value arrived: a sensor fault (sfMissing).
  void EvaluateMissing();
  // Clears the latch: the level shown is the confirmed live level until the
  // next rise.
  void Acknowledge();
  // Back to green, no fault, no latch, delays restarted.
  void Reset();

  TMonitorState State() const;
  // The level shown: the confirmed live level, raised by the latch.
  TAlarmLevel Level() const;
  // The confirmed level of the values alone, without the latch.
  TAlarmLevel LiveLevel() const { return FLive; }
  TSensorFault Fault() const { return FFault; }
  // True while the latch holds a level above the live one.
  bool Latched() const { return FLatching && FLatched > FLive; }
  float Value() const { return FValue; }

 private:
  // A run of consecutive evaluations in which a condition held.
  struct TRun {
    bool Running = false;
    uint64_t Count = 0;
    double Since = 0;
  };
  TSensorFault SignalFault() const;
  void Track(TRun& Run, bool Holds, double Time);
  bool Elapsed(const TRun& Run, float Delay, double Time) const;
  void RestartRuns();

  float FWarning = 0;
  float FAlarm = 0;
  float FHysteresis = 0;
  float FOnDelay = 0;
  float FOffDelay = 0;
  TDelayUnit FDelayUnit = duEvaluations;
  bool FLatching = false;
  TLink<TMeasuringPoint> FMPoint{this};
  float FFlatLineLimit = 0;
  float FClipLevel = 0;
  int32_t FClipSamples = 3;

  TAlarmLevel FLive = alGreen;
  TAlarmLevel FLatched = alGreen;
  TSensorFault FFault = sfNone;
  float FValue = 0;
  // Index 1 yellow, 2 red: runs with the value at or above (Up) and below
  // (Down) each level.
  TRun FUp[3];
  TRun FDown[3];
};

}  // namespace vandrel
