/*
 * Turns readings from a measuring point into a confirmed alarm level or a sensor-fault state.
 * Evaluate first checks the point's signal and the reading for faults; a fault restarts every run
 * and leaves the level unchanged. Otherwise the reading gives a target level with hysteresis, and
 * per-level up and down runs confirm a rise or fall once they last OnDelay or OffDelay, counted in
 * evaluations or seconds. With latching on, the highest confirmed rise is held until Acknowledge.
 */
#include "vandrel/SignalAnalysis/AlarmMonitor.h"

#include <algorithm>
#include <cmath>

namespace vandrel {

namespace {

// NaN fails the comparison, so it becomes 0 like any negative value.
float NonNegative(float Value) {
  return Value >= 0 ? Value : 0.0f;
}

}  // namespace

const std::vector<std::string>& MonitorStateNames() {
  static const std::vector<std::string> Names = {"msGreen", "msYellow", "msRed", "msSensorFault"};
  return Names;
}

const std::vector<std::string>& SensorFaultNames() {
  static const std::vector<std::string> Names = {"sfNone", "sfNotANumber", "sfMissing",
                                                 "sfFlatLine", "sfClipped"};
  return Names;
}

const std::vector<std::string>& DelayUnitNames() {
  static const std::vector<std::string> Names = {"duEvaluations", "duSeconds"};
  return Names;
}

const TClassInfo& TAlarmMonitor::StaticClassInfo() {
  using C = TAlarmMonitor;
  // The settings are stored; the state is what the running plant builds.
  static const TClassInfo Info = MakeClassInfo<C, TComponent>(
      "TAlarmMonitor",
      {
          Property("Warning", &C::Warning, &C::SetWarning),
          Property("Alarm", &C::Alarm, &C::SetAlarm),
          Property("Hysteresis", &C::Hysteresis, &C::SetHysteresis, std::optional(0.0f)),
          Property("OnDelay", &C::OnDelay, &C::SetOnDelay, std::optional(0.0f)),
          Property("OffDelay", &C::OffDelay, &C::SetOffDelay, std::optional(0.0f)),
          EnumProperty("DelayUnit", &C::DelayUnit, &C::SetDelayUnit, DelayUnitNames(),
                       std::optional(duEvaluations)),
          Property("Latching", &C::Latching, &C::SetLatching, std::optional(false)),
          Property("MPoint", &C::MPoint, &C::SetMPoint),
          Property("FlatLineLimit", &C::FlatLineLimit, &C::SetFlatLineLimit, std::optional(0.0f)),
          Property("ClipLevel", &C::ClipLevel, &C::SetClipLevel, std::optional(0.0f)),
          Property("ClipSamples", &C::ClipSamples, &C::SetClipSamples, std::optional<int32_t>(3)),
      });
  return Info;
}

TAlarmMonitor::TAlarmMonitor(TComponent* AOwner) : TComponent(AOwner) {}

void TAlarmMonitor::SetHysteresis(float Value) {
  FHysteresis = NonNegative(Value);
}
void TAlarmMonitor::SetOnDelay(float Value) {
  FOnDelay = NonNegative(Value);
}
void TAlarmMonitor::SetOffDelay(float Value) {
  FOffDelay = NonNegative(Value);
}

void TAlarmMonitor::SetDelayUnit(TDelayUnit Value) {
  FDelayUnit = Value == duSeconds ? duSeconds : duEvaluations;
  // Runs measured in the other unit mean nothing in this one.
  RestartRuns();
}

void TAlarmMonitor::SetLatching(bool Value) {
  FLatching = Value;
  // Switching latching either way restarts the latch at the live level, which drops any earlier
  // peak.
  FLatched = FLive;
}

void TAlarmMonitor::SetMPoint(TMeasuringPoint* Value) {
  FMPoint = Value;
}

void TAlarmMonitor::RestartRuns() {
  for (TRun& r : FUp) r = {};
  for (TRun& r : FDown) r = {};
}

void TAlarmMonitor::Reset() {
  FLive = alGreen;
  FLatched = alGreen;
  FFault = sfNone;
  RestartRuns();
}

void TAlarmMonitor::Acknowledge() {
  FLatched = alGreen;
}

TAlarmLevel TAlarmMonitor::Level() const {
  // Relies on the levels being ordered green < yellow < red, so the latch can only raise the
  // reported level.
  return FLatching ? std::max(FLatched, FLive) : FLive;
}

TMonitorState TAlarmMonitor::State() const {
  if (FFault != sfNone) return msSensorFault;
  // Casts the level straight across, so msGreen to msRed must share the values of alGreen to
  // alRed.
  return static_cast<TMonitorState>(Level());
}

TSensorFault TAlarmMonitor::SignalFault() const {
  if (FMPoint == nullptr) return sfNone;
  if (!FMPoint->Active()) return sfMissing;
  const TTImeSignal& signal = *FMPoint->TimeSignal();
  // Scans only as many samples as both the point's length and the signal hold. A negative point
  // length gives 0 and so sfMissing.
  const int32_t n = std::max(0, std::min(FMPoint->Length(), signal.Length()));
  const float* x = signal.Data();
  if (n == 0 || x == nullptr) return sfMissing;
  float lo = x[0], hi = x[0];
  int32_t clipped = 0;
  const bool clipCheck = FClipLevel > 0;
  for (int32_t i = 0; i < n; ++i) {
    const float v = x[i];
    if (!std::isfinite(v)) return sfNotANumber;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    if (clipCheck && std::fabs(v) >= FClipLevel) ++clipped;
  }
  // The range is computed in double, so a span from -FLT_MAX to FLT_MAX stays finite. With a limit
  // of 0 a constant signal is flat, and a negative limit turns the test off. Non-finite samples
  // win over flat, and flat wins over clipped.
  if (FFlatLineLimit >= 0 && static_cast<double>(hi) - lo <= FFlatLineLimit) return sfFlatLine;
  // Clipping counts only when ClipLevel is positive. With ClipSamples 3, three samples at or
  // beyond the level in magnitude trip it.
  if (clipCheck && clipped >= FClipSamples) return sfClipped;
  return sfNone;
}

// A failing condition ends the run, and the first holding evaluation starts it at Time with Count
// 1.
void TAlarmMonitor::Track(TRun& Run, bool Holds, double Time) {
  if (!Holds) {
    Run = {};
    return;
  }
  if (!Run.Running) {
    Run.Running = true;
    Run.Since = Time;
    Run.Count = 0;
  }
  ++Run.Count;
}

bool TAlarmMonitor::Elapsed(const TRun& Run, float Delay, double Time) const {
  if (!Run.Running) return false;
  if (FDelayUnit == duSeconds) return Time - Run.Since >= Delay;
  // Count 1 already meets a delay of 0, so zero delay confirms at once; a delay of 2.5 evaluations
  // confirms on the third.
  return static_cast<double>(Run.Count) >= Delay;
}

void TAlarmMonitor::EvaluateMissing() {
  FFault = sfMissing;
  RestartRuns();
}

void TAlarmMonitor::Evaluate(float Value, double Time) {
  FValue = Value;
  // FValue is kept even when a fault is found. Faults rank as signal fault first, then a
  // non-finite value, then a missing clock.
  TSensorFault fault = SignalFault();
  if (fault == sfNone && !std::isfinite(Value)) fault = sfNotANumber;
  // Delays in seconds need a clock; a reading without one cannot be timed.
  if (fault == sfNone && FDelayUnit == duSeconds && !std::isfinite(Time)) fault = sfMissing;
  FFault = fault;
  if (fault != sfNone) {
    RestartRuns();
    return;
  }

  // The level the value calls for, with hysteresis around the confirmed
  // level: a level once confirmed holds until the value has fallen to its
  // threshold minus Hysteresis.
  const double v = Value;
  TAlarmLevel target = alGreen;
  // With Warning 10, Hysteresis 2 and a live level of yellow, a value of 8.5 still targets yellow,
  // while 8 drops the target to green.
  if (v >= FWarning || (FLive >= alYellow && v > static_cast<double>(FWarning) - FHysteresis))
    target = alYellow;
  if (v >= FAlarm || (FLive == alRed && v > static_cast<double>(FAlarm) - FHysteresis))
    target = alRed;

  // Only yellow and red have runs. Up runs hold while the target is at or above the level, and
  // down runs while it is below.
  for (int level = alYellow; level <= alRed; ++level) {
    Track(FUp[level], target >= level, Time);
    Track(FDown[level], target < level, Time);
  }
  TAlarmLevel live = FLive;
  // Rises are tried from red downward, so the highest confirmed level wins and green can go
  // straight to red.
  for (int level = alRed; level > live; --level) {
    if (Elapsed(FUp[level], FOnDelay, Time)) {
      live = static_cast<TAlarmLevel>(level);
      break;
    }
  }
  if (live == FLive) {
    // Falls are tried only when nothing rose, from yellow upward, so the lowest elapsed down run
    // wins: red with both down runs elapsed falls to green.
    for (int level = alYellow; level <= FLive; ++level) {
      if (Elapsed(FDown[level], FOffDelay, Time)) {
        live = static_cast<TAlarmLevel>(level - 1);
        break;
      }
    }
  }
  // Only a rise latches: an alarm acknowledged while active clears by itself
  // when its condition goes, as operators expect.
  if (FLatching && live > FLive) FLatched = std::max(FLatched, live);
  FLive = live;
}

}  // namespace vandrel
