/*
 * Exercises the scalar analyses (mean, standard deviation, RMS, peak and crest factor) and the
 * alarm that grades a value against warning and alarm thresholds. Chain wires them as a host
 * would. The mean reads the point. Deviation, RMS and peak reach the data through the mean
 * analysis. The crest divides the peak's value by the deviation's. The tests cover defaults,
 * hand-computed and double-precision results, order dependence, degenerate inputs, conditions that
 * skip a run, a list that drives the chain, and links cleared when linked objects are destroyed in
 * every order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "vandrel/SignalAnalysis.h"

namespace vandrel {
namespace {

// The length is set before copying, so the signal's Data has room for every sample; a sample time
// of 1 keeps the timing trivial.
void Fill(TTimePoint& point, const std::vector<float>& samples) {
  point.SetLength(static_cast<int32_t>(samples.size()));
  point.SetSampleTime(1);
  std::copy(samples.begin(), samples.end(), point.TimeSignal()->Data());
}

// A point with the whole chain linked as a host wires it.
struct Chain {
  // The crest's RMSAnalysis link gets the standard deviation analysis, not the RMS one, so the
  // crest factor is peak / standard deviation, as CrestFactor checks with 3 / 1.5 = 2.
  Chain() {
    mean.SetMPoint(&point);
    dev.SetMeanAnalysis(&mean);
    rms.SetMeanAnalysis(&mean);
    peak.SetMeanAnalysis(&mean);
    crest.SetPeakAnalysis(&peak);
    crest.SetRMSAnalysis(&dev);
  }
  // Mean first, the crest last; the extremes come from a time analysis.
  void Run() {
    // The peak reads the signal's MaxValue and MinValue, which this time analysis fills from the
    // samples before the scalar chain runs.
    TTimeAnalysis extremes(nullptr);
    extremes.SetMPoint(&point);
    extremes.AnalyzeData();
    // The order matters: deviation and peak use the mean analysis's stored Value, and the crest
    // uses the stored values of peak and deviation.
    for (TAnalysis* a : std::initializer_list<TAnalysis*>{&mean, &dev, &rms, &peak, &crest})
      a->AnalyzeData();
  }

  TTimePoint point{nullptr};
  TMeanAnalysis mean{nullptr};
  TStdDevAnalysis dev{nullptr};
  TRMSAnalysis rms{nullptr};
  TPEAKAnalysis peak{nullptr};
  TCRESTAnalysis crest{nullptr};
};

TEST(ScalarAnalysisTest, ConstructionDefaultsAndSettersThatOnlyStore) {
  TPEAKAnalysis a(nullptr);
  EXPECT_TRUE(a.Active());
  EXPECT_FALSE(a.Dirty());
  EXPECT_EQ(a.Value(), 0.0f);
  EXPECT_EQ(a.Minimum(), 0.0f);
  EXPECT_EQ(a.OutputString(), "");
  EXPECT_EQ(a.TSValueAnalysis::MPoint(), nullptr);
  EXPECT_EQ(a.Precision(), 0);
  EXPECT_EQ(a.MeanAnalysis(), nullptr);
  EXPECT_FALSE(a.PeakAbs());
  TTimePoint point(nullptr);
  TMeanAnalysis mean(nullptr);
  a.SetMinimum(-2);
  a.SetOutputString("peak");
  a.SetMPoint(&point);
  // 65535 is the largest value of the 16-bit Precision, and the setter keeps it as given.
  a.SetPrecision(65535);
  a.SetMeanAnalysis(&mean);
  a.SetPeakAbs(true);
  EXPECT_EQ(a.Minimum(), -2.0f);
  EXPECT_EQ(a.OutputString(), "peak");
  EXPECT_EQ(a.TSValueAnalysis::MPoint(), &point);
  EXPECT_EQ(a.Precision(), 65535);
  EXPECT_EQ(a.MeanAnalysis(), &mean);
  EXPECT_TRUE(a.PeakAbs());
  // Setting values and links only stores them; none of these setters marks the analysis dirty.
  EXPECT_FALSE(a.Dirty());
  EXPECT_EQ(a.ClassName(), "TPEAKAnalysis");
}

TEST(ScalarAnalysisTest, MeanAnalysisReadsItsOwnPointNotTheInheritedOne) {
  TTimePoint point(nullptr);
  Fill(point, {1, 2, 3, 4});
  TMeanAnalysis mean(nullptr);
  // TMeanAnalysis has its own MPoint, which hides the inherited one; a point set through the base
  // class is held but never read.
  static_cast<TSValueAnalysis&>(mean).SetMPoint(&point);
  mean.AnalyzeData();
  EXPECT_EQ(mean.Value(), 0.0f) << "the inherited point is only held";
  mean.SetMPoint(&point);
  mean.AnalyzeData();
  // (1 + 2 + 3 + 4) / 4 = 2.5.
  EXPECT_EQ(mean.Value(), 2.5f);
}

TEST(ScalarAnalysisTest, ChainOverOneToFour) {
  Chain c;
  Fill(c.point, {1, 2, 3, 4});
  // Before the mean has run its Value is 0, and the deviation is taken about 0.
  c.dev.AnalyzeData();
  // The mean's Value is still 0, so the sum of squares is 1 + 4 + 9 + 16 = 30, and 30 / (n − 1 =
  // 3) = 10 gives sqrt(10).
  EXPECT_FLOAT_EQ(c.dev.Value(), std::sqrt(10.0f));
  c.mean.AnalyzeData();
  c.dev.AnalyzeData();
  EXPECT_EQ(c.mean.Value(), 2.5f);
  // About 2.5, the squared deviations are 2.25 + 0.25 + 0.25 + 2.25 = 5, so 5 / 3 lies under the
  // root.
  EXPECT_FLOAT_EQ(c.dev.Value(), std::sqrt(5.0f / 3.0f));
  c.rms.AnalyzeData();
  // RMS divides by n: 30 / 4 = 7.5.
  EXPECT_FLOAT_EQ(c.rms.Value(), std::sqrt(7.5f));
  // The RMS analysis uses its mean analysis only to reach the point: a
  // stale mean of 2.5 does not enter.
  Fill(c.point, {2, 2, 2, 2});
  c.rms.AnalyzeData();
  // Four samples of 2 give an RMS of 2, while the mean analysis, not rerun, still holds 2.5.
  EXPECT_EQ(c.rms.Value(), 2.0f);
  EXPECT_EQ(c.mean.Value(), 2.5f);
}

TEST(ScalarAnalysisTest, ChainAgainstDoubleComputations) {
  for (int n : {2, 3, 1000, 4097}) {
    std::mt19937 gen(n);
    std::normal_distribution<float> noise(0.5f, 2.0f);
    std::vector<float> x(static_cast<size_t>(n));
    for (float& v : x) v = noise(gen);
    Chain c;
    Fill(c.point, x);
    c.Run();
    double sum = 0, squares = 0;
    for (float v : x) sum += v, squares += static_cast<double>(v) * v;
    const double mean = sum / n;
    // The deviation about the mean analysis's own (32-bit) value.
    const double m = c.mean.Value();
    double squaredDev = 0;
    for (float v : x) squaredDev += (v - m) * (v - m);
    // Divides by n − 1, matching the analysis's sample standard deviation.
    const double dev = std::sqrt(squaredDev / (n - 1));
    const double rms = std::sqrt(squares / n);
    const auto [mn, mx] = std::minmax_element(x.begin(), x.end());
    // The peak is the larger of max − mean and mean − min.
    const double peak = std::max(*mx - mean, mean - *mn);
    // 32-bit running sums: relative errors of a few n ulps.
    const double tol = 4e-7 * n;
    EXPECT_NEAR(c.mean.Value(), mean, tol * (std::fabs(mean) + rms)) << n;
    EXPECT_NEAR(c.dev.Value(), dev, tol * dev) << n;
    EXPECT_NEAR(c.rms.Value(), rms, tol * rms) << n;
    EXPECT_NEAR(c.peak.Value(), peak, tol * (std::fabs(mean) + rms)) << n;
    // A quotient adds the relative errors of peak and deviation, hence the doubled tolerance.
    EXPECT_NEAR(c.crest.Value(), peak / dev, 2 * tol * peak / dev) << n;
  }
}

TEST(ScalarAnalysisTest, PeakIsTheLargerExcursionFromTheMean) {
  struct Case {
    std::vector<float> samples;  // give the mean
    float max, min, expected;
  };
  // In the last case, the mean is 2, max − mean = −1 and mean − min = 2, so the peak is 2 even
  // though both stored extremes lie below the mean.
  const Case cases[] = {
      {{1, 1, 1, 1}, 4, -1, 3},  // upward
      {{-1, 1}, 2, -5, 5},       // downward
      {{0, 0}, 3, -3, 3},        // equal excursions
      {{2, 2}, 1, 0, 2},         // extremes stored below the mean
  };
  for (const Case& k : cases) {
    Chain c;
    Fill(c.point, k.samples);
    c.mean.AnalyzeData();
    // The extremes are set after the mean runs and after Fill, so the peak sees these values
    // rather than those of the samples.
    c.point.TimeSignal()->SetMaxValue(k.max);
    c.point.TimeSignal()->SetMinValue(k.min);
    c.peak.AnalyzeData();
    EXPECT_EQ(c.peak.Value(), k.expected) << k.max << " " << k.min;
  }
}

TEST(ScalarAnalysisTest, CrestFactor) {
  Chain c;
  // The squared deviations are 2.25 + 0 + 2.25 = 4.5, and 4.5 / 2 = 2.25, so the deviation is
  // exactly 1.5.
  Fill(c.point, {-1.5f, 0, 1.5f});  // mean 0, standard deviation 1.5
  c.mean.AnalyzeData();
  c.dev.AnalyzeData();
  ASSERT_EQ(c.dev.Value(), 1.5f);
  c.point.TimeSignal()->SetMaxValue(3);
  c.point.TimeSignal()->SetMinValue(-1);
  c.peak.AnalyzeData();
  ASSERT_EQ(c.peak.Value(), 3.0f);
  c.crest.AnalyzeData();
  // 3 / 1.5 = 2.
  EXPECT_EQ(c.crest.Value(), 2.0f);
  // No Active check.
  c.crest.SetActive(false);
  c.crest.AnalyzeData();
  EXPECT_EQ(c.crest.Value(), 2.0f);

  // A negative peak still gives a positive factor.
  c.point.TimeSignal()->SetMaxValue(-3);
  c.point.TimeSignal()->SetMinValue(-3);
  c.peak.AnalyzeData();
  c.crest.AnalyzeData();
  EXPECT_EQ(c.crest.Value(), 2.0f);

  // A constant signal: divisor 0.
  Fill(c.point, {2, 2, 2});
  c.Run();
  EXPECT_EQ(c.dev.Value(), 0.0f);
  EXPECT_EQ(c.crest.Value(), 0.0f);

  // An overflowing quotient.
  Fill(c.point, {0, 1e-15f});
  c.mean.AnalyzeData();
  c.dev.AnalyzeData();
  ASSERT_GT(c.dev.Value(), 0.0f);
  c.point.TimeSignal()->SetMaxValue(3e38f);
  c.peak.AnalyzeData();
  c.crest.AnalyzeData();
  EXPECT_EQ(c.crest.Value(), 0.0f);
}

TEST(ScalarAnalysisTest, CrestWithAMissingLinkIsZero) {
  // Case 0 drops the peak link and case 1 drops the deviation link; either must turn a positive
  // factor into 0.
  for (int missing = 0; missing < 2; ++missing) {
    Chain c;
    Fill(c.point, {-1.5f, 0, 1.5f});
    c.Run();
    ASSERT_GT(c.crest.Value(), 0.0f);
    if (missing == 0)
      c.crest.SetPeakAnalysis(nullptr);
    else
      c.crest.SetRMSAnalysis(nullptr);
    c.crest.AnalyzeData();
    EXPECT_EQ(c.crest.Value(), 0.0f) << missing;
  }
}

TEST(ScalarAnalysisTest, TooFewSamples) {
  Chain c;
  Fill(c.point, {5});
  c.Run();
  // One sample leaves n − 1 = 0, so the deviation is 0 rather than a division by zero; the RMS of
  // {5} is 5, and the crest is 0 because its divisor is 0.
  EXPECT_EQ(c.mean.Value(), 5.0f);
  EXPECT_EQ(c.dev.Value(), 0.0f) << "one sample has no deviation";
  EXPECT_EQ(c.rms.Value(), 5.0f);
  EXPECT_EQ(c.crest.Value(), 0.0f);

  // A point without samples: every value 0.
  Chain empty;
  empty.mean.AnalyzeData();
  empty.dev.AnalyzeData();
  empty.rms.AnalyzeData();
  empty.peak.AnalyzeData();
  empty.crest.AnalyzeData();
  for (const TSValueAnalysis* a : std::initializer_list<const TSValueAnalysis*>{
           &empty.mean, &empty.dev, &empty.rms, &empty.peak, &empty.crest})
    EXPECT_EQ(a->Value(), 0.0f) << a->ClassName();
}

TEST(ScalarAnalysisTest, LengthBeyondTheSignalReadsOnlyWhatTheSignalHolds) {
  Chain c;
  Fill(c.point, {1, 2, 3, 4});
  // With a sample time of 0, the length change does not resize the signal, and the analyses must
  // bound their reads by the signal's own 4 samples.
  c.point.SetSampleTime(0);
  c.point.SetLength(100000);  // no re-timing: the signal keeps 4 samples
  ASSERT_EQ(c.point.TimeSignal()->Length(), 4);
  c.Run();
  EXPECT_EQ(c.mean.Value(), 2.5f);
  EXPECT_FLOAT_EQ(c.rms.Value(), std::sqrt(7.5f));
  // A negative point length makes the mean 0 instead of a read.
  c.point.SetLength(-3);
  c.mean.AnalyzeData();
  EXPECT_EQ(c.mean.Value(), 0.0f);
}

TEST(ScalarAnalysisTest, NoRunKeepsTheValue) {
  // Each case breaks one condition after a first run over 1, 2, 3, 4, then
  // plays other samples: every analysis but the crest keeps its value.
  enum Breaks { kInactiveAnalyses, kInactivePoint, kNoMeanPoint, kNoMeanAnalysis };
  for (int b : {kInactiveAnalyses, kInactivePoint, kNoMeanPoint, kNoMeanAnalysis}) {
    Chain c;
    Fill(c.point, {1, 2, 3, 4});
    c.Run();
    const float values[] = {c.mean.Value(), c.dev.Value(), c.rms.Value(), c.peak.Value()};
    switch (b) {
      case kInactiveAnalyses:
        for (TAnalysis* a : std::initializer_list<TAnalysis*>{&c.mean, &c.dev, &c.rms, &c.peak})
          a->SetActive(false);
        break;
      case kInactivePoint:
        c.point.SetActive(false);
        break;
      case kNoMeanPoint:
        // Without a point, the mean analysis does not run, and the deviation, RMS and peak, which
        // reach the data through it, keep their values too.
        c.mean.SetMPoint(nullptr);
        break;
      case kNoMeanAnalysis:
        // The mean is made inactive and the other links are dropped, so no analysis reaches the
        // new samples.
        c.mean.SetActive(false);
        c.dev.SetMeanAnalysis(nullptr);
        c.rms.SetMeanAnalysis(nullptr);
        c.peak.SetMeanAnalysis(nullptr);
        break;
    }
    Fill(c.point, {10, -20, 30, -40, 50});
    c.Run();
    EXPECT_EQ(c.mean.Value(), values[0]) << b;
    EXPECT_EQ(c.dev.Value(), values[1]) << b;
    EXPECT_EQ(c.rms.Value(), values[2]) << b;
    EXPECT_EQ(c.peak.Value(), values[3]) << b;
  }
}

TEST(ScalarAnalysisTest, AnalysisListRunsTheChainInListOrder) {
  class TTestList : public TAnalysisList {
   public:
    // Exposes the protected FList so that the test can fill the list directly.
    void Add(TAnalysis* a) { FList.Add(a); }
  };
  Chain c;
  Fill(c.point, {1, 2, 3, 4});
  TTimeAnalysis extremes(nullptr);
  extremes.SetMPoint(&c.point);
  TTestList list;
  for (TAnalysis* a :
       std::initializer_list<TAnalysis*>{&extremes, &c.mean, &c.dev, &c.peak, &c.crest})
    list.Add(a);
  list.AnalyzeData();
  // The extremes 4 and 1 about the mean 2.5 give a peak of 1.5, divided by the deviation sqrt(5 /
  // 3).
  EXPECT_FLOAT_EQ(c.crest.Value(), 1.5f / std::sqrt(5.0f / 3.0f));

  // A bare scalar analysis has no computation: the run stops there.
  TSValueAnalysis bare(nullptr);
  TTestList broken;
  broken.Add(&c.mean);
  broken.Add(&bare);
  broken.Add(&c.rms);
  c.rms.SetActive(true);
  const float rmsBefore = c.rms.Value();
  Fill(c.point, {2, 2});
  EXPECT_THROW(broken.AnalyzeData(), EAbstractError);
  // The mean, first in the list, already ran on {2, 2}; the RMS after the throwing entry did not
  // run.
  EXPECT_EQ(c.mean.Value(), 2.0f);
  EXPECT_EQ(c.rms.Value(), rmsBefore);
}

TEST(AlarmTest, ConstructionAndSettersThatOnlyStore) {
  TAlarm alarm(nullptr);
  EXPECT_EQ(alarm.Alarm(), 0.0f);
  EXPECT_EQ(alarm.Warning(), 0.0f);
  EXPECT_EQ(alarm.AlarmLevel(), alGreen);
  EXPECT_EQ(alarm.MPoint(), nullptr);
  EXPECT_EQ(alarm.Value(), 0.0f);
  TTimePoint point(nullptr);
  alarm.SetAlarm(10);
  alarm.SetWarning(5);
  alarm.SetValue(12);
  alarm.SetMPoint(&point);
  alarm.SetAlarmLevel(alYellow);
  // SetAlarmLevel stores the level as given, and the value is not graded.
  EXPECT_EQ(alarm.AlarmLevel(), alYellow) << "nothing is graded until CalcAlarms";
  EXPECT_EQ(alarm.MPoint(), &point);
  EXPECT_EQ(AlarmLevelNames(), (std::vector<std::string>{"alGreen", "alYellow", "alRed"}));
}

TEST(AlarmTest, Boundaries) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float warning, alarm, value;
    TAlarmLevel expected;
  };
  // A value at or above Alarm is red, otherwise a value at or above Warning is yellow, and
  // anything else is green. NaN fails both comparisons and so is green, and {5, 3, 4} is red
  // because 4 ≥ 3 is tested first.
  const Case cases[] = {
      {5, 10, 4.99f, alGreen},
      {5, 10, 5, alYellow},
      {5, 10, 9.99f, alYellow},
      {5, 10, 10, alRed},
      {5, 10, 12, alRed},
      {5, 10, -inf, alGreen},
      {5, 10, inf, alRed},
      {5, 10, nan, alGreen},
      // An alarm threshold at or below the warning one still gives red.
      {5, 3, 4, alRed},
      {5, 3, 2, alGreen},
      {5, 5, 5, alRed},
      // A fresh alarm: 0 reaches both thresholds of 0.
      {0, 0, 0, alRed},
  };
  TAlarm alarm(nullptr);
  for (const Case& c : cases) {
    // Start from the opposite level, so that each test is seen to overwrite it.
    alarm.SetAlarmLevel(c.expected == alRed ? alGreen : alRed);
    alarm.SetWarning(c.warning);
    alarm.SetAlarm(c.alarm);
    alarm.SetValue(c.value);
    alarm.CalcAlarms();
    EXPECT_EQ(alarm.AlarmLevel(), c.expected)
        << "warning " << c.warning << " alarm " << c.alarm << " value " << c.value;
  }
}

TEST(AlarmTest, GradesAChainValue) {
  Chain c;
  // The RMS of ±3 is 3, which reaches the alarm threshold of 3 and is graded red.
  Fill(c.point, {3, -3, 3, -3});
  c.Run();
  TAlarm alarm(nullptr);
  alarm.SetMPoint(&c.point);
  alarm.SetWarning(2);
  alarm.SetAlarm(3);
  alarm.SetValue(c.rms.Value());
  alarm.CalcAlarms();
  EXPECT_EQ(alarm.AlarmLevel(), alRed);
}

// --- Links: destroying a linked object first, in every order ----------------

TEST(ScalarLinksTest, EveryDestructionOrderLeavesNoDanglingLink) {
  // 0 point, 1 mean, 2 dev, 3 rms, 4 peak, 5 crest, 6 alarm.
  std::vector<int> order{0, 1, 2, 3, 4, 5, 6};
  // Every one of the 7! = 5040 destruction orders is tried.
  int permutations = 0;
  do {
    std::unique_ptr<TTimePoint> point = std::make_unique<TTimePoint>(nullptr);
    auto mean = std::make_unique<TMeanAnalysis>(nullptr);
    auto dev = std::make_unique<TStdDevAnalysis>(nullptr);
    auto rms = std::make_unique<TRMSAnalysis>(nullptr);
    auto peak = std::make_unique<TPEAKAnalysis>(nullptr);
    auto crest = std::make_unique<TCRESTAnalysis>(nullptr);
    auto alarm = std::make_unique<TAlarm>(nullptr);
    Fill(*point, {1, 2, 3, 4});
    mean->SetMPoint(point.get());
    // The mean analysis is linked to the point through both its own field and the inherited one,
    // so destroying the point must clear both.
    static_cast<TSValueAnalysis&>(*mean).SetMPoint(point.get());
    for (TSValueAnalysis* a :
         std::initializer_list<TSValueAnalysis*>{dev.get(), rms.get(), peak.get(), crest.get()})
      a->SetMPoint(point.get());
    dev->SetMeanAnalysis(mean.get());
    rms->SetMeanAnalysis(mean.get());
    peak->SetMeanAnalysis(mean.get());
    crest->SetPeakAnalysis(peak.get());
    crest->SetRMSAnalysis(dev.get());
    alarm->SetMPoint(point.get());

    // Runs every surviving analysis after each destruction, so a link left pointing at a destroyed
    // object would be followed here.
    auto runSurvivors = [&] {
      for (TAnalysis* a : std::initializer_list<TAnalysis*>{mean.get(), dev.get(), rms.get(),
                                                            peak.get(), crest.get()})
        if (a != nullptr) a->AnalyzeData();
      if (alarm) {
        // Once the RMS analysis is gone, the alarm is graded on 0.
        alarm->SetValue(rms ? rms->Value() : 0);
        alarm->CalcAlarms();
      }
    };
    runSurvivors();
    for (int victim : order) {
      switch (victim) {
        case 0:
          point.reset();
          break;
        case 1:
          mean.reset();
          break;
        case 2:
          dev.reset();
          break;
        case 3:
          rms.reset();
          break;
        case 4:
          peak.reset();
          break;
        case 5:
          crest.reset();
          break;
        case 6:
          alarm.reset();
          break;
      }
      if (!point) {
        EXPECT_TRUE(!mean || mean->MPoint() == nullptr);
        EXPECT_TRUE(!mean || mean->TSValueAnalysis::MPoint() == nullptr);
        EXPECT_TRUE(!dev || dev->TSValueAnalysis::MPoint() == nullptr);
        EXPECT_TRUE(!alarm || alarm->MPoint() == nullptr);
      }
      if (!mean) {
        EXPECT_TRUE(!dev || dev->MeanAnalysis() == nullptr);
        EXPECT_TRUE(!rms || rms->MeanAnalysis() == nullptr);
        EXPECT_TRUE(!peak || peak->MeanAnalysis() == nullptr);
      }
      // Once the peak analysis is destroyed, the crest's link to it must read null.
      EXPECT_TRUE(!crest || peak || crest->PeakAnalysis() == nullptr);
      EXPECT_TRUE(!crest || dev || crest->RMSAnalysis() == nullptr);
      // A crest missing either input must still run and give 0.
      if (crest && (!peak || !dev)) {
        crest->AnalyzeData();
        EXPECT_EQ(crest->Value(), 0.0f);
      }
      runSurvivors();
    }
    ++permutations;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(permutations, 5040);
}

TEST(ScalarLinksTest, RelinkingKeepsTheOtherLinkToTheSamePointWatched) {
  TMeanAnalysis mean(nullptr);
  TTimePoint other(nullptr);
  {
    TTimePoint point(nullptr);
    // The mean analysis refers to the point twice: through the inherited
    // field and through its own. Moving one away must not stop the other
    // from being told.
    static_cast<TSValueAnalysis&>(mean).SetMPoint(&point);
    mean.SetMPoint(&point);
    // Moving the mean's own link away from the point must not stop the inherited field from being
    // told when the point dies.
    mean.SetMPoint(&other);
  }
  EXPECT_EQ(mean.TSValueAnalysis::MPoint(), nullptr);
  EXPECT_EQ(mean.MPoint(), &other);
  // The inherited field is null and the own field points at other, so this run must not touch the
  // destroyed point.
  mean.AnalyzeData();
}

TEST(ScalarLinksTest, OwnerDestroysTheChainInCreationOrderOrReverse) {
  for (int pointLast = 0; pointLast < 2; ++pointLast) {
    TComponent form(nullptr);
    // pointLast decides whether the point is the first or the last child created, so the owner
    // destroys the chain both before and after the point.
    TTimePoint* point = pointLast ? nullptr : new TTimePoint(&form);
    auto* mean = new TMeanAnalysis(&form);
    auto* dev = new TStdDevAnalysis(&form);
    auto* peak = new TPEAKAnalysis(&form);
    auto* crest = new TCRESTAnalysis(&form);
    auto* alarm = new TAlarm(&form);
    if (pointLast) point = new TTimePoint(&form);
    Fill(*point, {1, 2, 3});
    mean->SetMPoint(point);
    dev->SetMeanAnalysis(mean);
    peak->SetMeanAnalysis(mean);
    crest->SetPeakAnalysis(peak);
    crest->SetRMSAnalysis(dev);
    alarm->SetMPoint(point);
    mean->AnalyzeData();
    dev->AnalyzeData();
    // The check is the form's destruction at the end of each iteration, with the links between its
    // children still set.
    crest->AnalyzeData();
  }
}

}  // namespace
}  // namespace vandrel
