/*
 * Drives the alarm monitor through step-by-step value sequences and records its state after each
 * step as one letter, so a whole scenario compares as a single string. It then checks faults taken
 * from a measuring point's samples, from missing data and from a lost point. Last, it checks that
 * setters clamp bad settings and that a form holding a monitor and its point streams out and back
 * to identical text. Each case builds its own monitor, so no level, counter or latch passes
 * between scenarios.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "vandrel/SignalAnalysis/AlarmMonitor.h"
#include "vandrel/platform/ClassRegistry.h"
#include "vandrel/platform/FormStorage.h"

namespace vandrel {
namespace {

// A step that is not a value: acknowledge the latch.
constexpr double kAck = -1e300;

// Indexes the letter string by the state's enumerator value, so the enumerators' order decides
// which letter each state prints; the expected strings read G, Y, R and F as green, yellow, red
// and sensor fault.
char StateChar(TMonitorState s) {
  return "GYRF"[s];
}

// One scenario: the monitor's settings, the inputs fed in order and one expected letter per input,
// so Values and Expected must have the same length.
struct TSequence {
  const char* Name;
  float Warning, Alarm, Hysteresis, OnDelay, OffDelay;
  TDelayUnit Unit;
  bool Latching;
  std::vector<double> Values;  // one evaluation each (at time = index seconds), or kAck
  const char* Expected;        // the state after each step
};

TEST(AlarmMonitor, SequencesOfValues) {
  const double nan = std::nan("");
  // Worked hysteresis case: with warning 5, alarm 10 and hysteresis 1, yellow survives 4.01 and
  // falls to green only at 4, and red survives 9.01 and falls to yellow at 9. In the seconds case
  // 11 from t=0 turns red at t=3, the first time 2.5 s have passed, and 1 from t=4 turns green at
  // t=5.
  const TSequence cases[] = {
      {"plain thresholds, reaching counts",
       5,
       10,
       0,
       0,
       0,
       duEvaluations,
       false,
       {4.99, 5, 9.99, 10, 12, 4},
       "GYYRRG"},
      {"alarm below warning is still red", 5, 3, 0, 0, 0, duEvaluations, false, {4, 2}, "RG"},
      {"hysteresis stops chatter",
       5,
       10,
       1,
       0,
       0,
       duEvaluations,
       false,
       {5, 4.5, 5.2, 4.01, 4, 9.5, 10, 9.5, 9.01, 9, 3.9},
       "YYYYGYRRRYG"},
      {"on-delay of three evaluations ignores spikes",
       5,
       10,
       0,
       3,
       0,
       duEvaluations,
       false,
       {12, 1, 12, 12, 1, 12, 12, 12, 12},
       "GGGGGGGRR"},
      {"on-delay confirms yellow before red",
       5,
       10,
       0,
       2,
       0,
       duEvaluations,
       false,
       {6, 11, 11, 11},
       "GYRR"},
      {"off-delay holds a level",
       5,
       10,
       0,
       0,
       2,
       duEvaluations,
       false,
       {11, 1, 11, 1, 1, 1},
       "RRRRGG"},
      {"off-delay through yellow",
       5,
       10,
       0,
       0,
       2,
       duEvaluations,
       false,
       {11, 6, 6, 6, 1, 1},
       "RRYYYG"},
      {"delays in seconds",
       5,
       10,
       0,
       2.5,
       1,
       duSeconds,
       false,
       {11, 11, 11, 11, 1, 1, 1},
       "GGGRRGG"},
      {"latched until acknowledged",
       5,
       10,
       0,
       0,
       0,
       duEvaluations,
       true,
       {11, 1, 1, kAck, 6, kAck, 1, 7, kAck},
       "RRRGYYGYY"},
      {"acknowledging a live alarm keeps it",
       5,
       10,
       0,
       0,
       0,
       duEvaluations,
       true,
       {11, kAck, 1},
       "RRG"},
      {"not a number is a sensor fault, never green",
       5,
       10,
       0,
       0,
       0,
       duEvaluations,
       false,
       {11, nan, 1, INFINITY, -INFINITY, 6},
       "RFGFFY"},
      {"a fault restarts the on-delay",
       5,
       10,
       0,
       2,
       0,
       duEvaluations,
       false,
       {11, nan, 11, 11},
       "GFGR"},
  };
  for (const auto& c : cases) {
    TAlarmMonitor m;
    m.SetWarning(c.Warning);
    m.SetAlarm(c.Alarm);
    m.SetHysteresis(c.Hysteresis);
    m.SetOnDelay(c.OnDelay);
    m.SetOffDelay(c.OffDelay);
    m.SetDelayUnit(c.Unit);
    m.SetLatching(c.Latching);
    std::string states;
    for (size_t i = 0; i < c.Values.size(); ++i) {
      // kAck is compared exactly and no fed value equals it, so it only marks acknowledgement
      // steps, which pass no time.
      if (c.Values[i] == kAck)
        m.Acknowledge();
      else
        m.Evaluate(static_cast<float>(c.Values[i]), static_cast<double>(i));
      states += StateChar(m.State());
    }
    EXPECT_EQ(states, c.Expected) << c.Name;
  }
}

// The point's signal decides too: a dead, saturated or broken sensor is a
// fault whatever the value says.
TEST(AlarmMonitor, SensorFaultsFromThePointsSignal) {
  struct TCase {
    const char* Name;
    std::vector<float> Samples;
    float FlatLineLimit, ClipLevel;
    TSensorFault Expected;
  };
  // Limit 0 flags only identical samples, 0.05 also takes a spread of 0.02, and -1 turns the check
  // off; at clip level 10 the three samples at ±10 flag clipping while two do not.
  const TCase cases[] = {
      {"healthy", {1, -2, 3, -1}, 0, 0, sfNone},
      {"flat line", {2, 2, 2, 2}, 0, 0, sfFlatLine},
      {"nearly flat within the limit", {2, 2.01f, 2, 1.99f}, 0.05f, 0, sfFlatLine},
      {"flat check disabled", {2, 2, 2, 2}, -1, 0, sfNone},
      {"clipped", {9.9f, 10, -10, 10, 3}, 0, 10, sfClipped},
      {"two samples at the clip level are not yet clipping", {10, -10, 3, 1}, 0, 10, sfNone},
      {"NaN sample", {1, NAN, 3}, 0, 0, sfNotANumber},
      {"no samples", {}, 0, 0, sfMissing},
  };
  for (const auto& c : cases) {
    TTimePoint point;
    point.SetSampleTime(1);
    point.SetLength(static_cast<int32_t>(c.Samples.size()));
    std::copy(c.Samples.begin(), c.Samples.end(), point.TimeSignal()->Data());
    TAlarmMonitor m;
    m.SetWarning(5);
    m.SetAlarm(10);
    m.SetMPoint(&point);
    m.SetFlatLineLimit(c.FlatLineLimit);
    m.SetClipLevel(c.ClipLevel);
    // 11 is above the alarm of 10, so a case without a fault must read red.
    m.Evaluate(11);
    EXPECT_EQ(m.Fault(), c.Expected) << c.Name;
    EXPECT_EQ(m.State(), c.Expected == sfNone ? msRed : msSensorFault) << c.Name;
  }
  // Missing data reported by the host, then recovery to the kept level.
  TAlarmMonitor m;
  m.SetWarning(5);
  m.SetAlarm(10);
  // 7 lies between warning and alarm, so the missing report turns the state to a fault while
  // LiveLevel keeps yellow, and the next value restores it.
  m.Evaluate(7);
  m.EvaluateMissing();
  EXPECT_EQ(m.State(), msSensorFault);
  EXPECT_EQ(m.Fault(), sfMissing);
  EXPECT_EQ(m.LiveLevel(), alYellow);
  m.Evaluate(7);
  EXPECT_EQ(m.State(), msYellow);
  // An inactive or destroyed point.
  auto point = std::make_unique<TTimePoint>();
  point->SetLength(4);
  point->SetSampleTime(1);
  point->TimeSignal()->Data()[1] = 1;
  m.SetMPoint(point.get());
  point->SetActive(false);
  m.Evaluate(7);
  EXPECT_EQ(m.Fault(), sfMissing);
  // Destroying the point clears the monitor's link to it; afterwards the value alone decides and 7
  // reads yellow again.
  point.reset();
  EXPECT_EQ(m.MPoint(), nullptr);
  m.Evaluate(7);
  EXPECT_EQ(m.State(), msYellow);
  // Seconds without a clock.
  m.SetDelayUnit(duSeconds);
  // With delays in seconds a NaN time counts as missing data; Reset then returns the monitor to
  // green.
  m.Evaluate(7, std::nan(""));
  EXPECT_EQ(m.Fault(), sfMissing);
  m.Reset();
  EXPECT_EQ(m.State(), msGreen);
}

TEST(AlarmMonitor, SettingsAreLimitedAndStoredInForms) {
  TAlarmMonitor m;
  // Negative or NaN delays and hysteresis clamp to 0, an unknown unit falls back to duEvaluations
  // and the clip-sample count stays at least 1.
  m.SetOnDelay(-3);
  m.SetOffDelay(std::nanf(""));
  m.SetHysteresis(-1);
  m.SetDelayUnit(static_cast<TDelayUnit>(9));
  m.SetClipSamples(-4);
  EXPECT_EQ(m.OnDelay(), 0);
  EXPECT_EQ(m.OffDelay(), 0);
  EXPECT_EQ(m.Hysteresis(), 0);
  EXPECT_EQ(m.DelayUnit(), duEvaluations);
  EXPECT_EQ(m.ClipSamples(), 1);

  // Registration lets StringToComponent create each streamed object from its class name.
  RegisterClass(TComponent::StaticClassInfo());
  RegisterClass(TTimePoint::StaticClassInfo());
  RegisterClass(TAlarmMonitor::StaticClassInfo());
  std::string text;
  {
    TComponent form(nullptr);
    form.SetName("Form1");
    auto* monitor = new TAlarmMonitor(&form);
    monitor->SetName("Monitor1");
    auto* point = new TTimePoint(&form);
    point->SetName("Point1");
    monitor->SetMPoint(point);
    monitor->SetWarning(2.8f);
    monitor->SetAlarm(4.5f);
    monitor->SetHysteresis(0.2f);
    monitor->SetOnDelay(3);
    monitor->SetDelayUnit(duSeconds);
    monitor->SetLatching(true);
    monitor->SetClipLevel(32000);
    text = ComponentToString(form);
  }
  EXPECT_EQ(text.find("OffDelay"), std::string::npos) << "defaults are not stored";
  std::unique_ptr<TComponent> form(StringToComponent(text, nullptr));
  auto* monitor = dynamic_cast<TAlarmMonitor*>(form->FindComponent("Monitor1"));
  ASSERT_NE(monitor, nullptr);
  // The MPoint link is stored by name and resolved to the reloaded Point1.
  EXPECT_EQ(monitor->MPoint(), form->FindComponent("Point1"));
  EXPECT_EQ(monitor->Warning(), 2.8f);
  EXPECT_EQ(monitor->Alarm(), 4.5f);
  EXPECT_EQ(monitor->Hysteresis(), 0.2f);
  EXPECT_EQ(monitor->OnDelay(), 3);
  EXPECT_EQ(monitor->DelayUnit(), duSeconds);
  EXPECT_TRUE(monitor->Latching());
  EXPECT_EQ(monitor->ClipLevel(), 32000);
  // Streaming the reloaded form again must reproduce the text exactly, so the round trip loses and
  // adds nothing.
  EXPECT_EQ(ComponentToString(*form), text);
}

}  // namespace
}  // namespace vandrel
