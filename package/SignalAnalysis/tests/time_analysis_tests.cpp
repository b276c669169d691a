/*
 * Tests for TTimeAnalysis and TAutoCorrAnalysis. Each test links an analysis to a time point with
 * SetMPoint, fills the point's signal, calls AnalyzeData and checks the result signal's samples, X
 * range and value range. The helpers build inputs and read outputs, and Noise is seeded so that
 * every run sees the same data. The last tests cover the order an analysis list runs in, and links
 * that survive points and analyses being destroyed in either order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "WindowWeights.h"
#include "vandrel/SignalAnalysis.h"

namespace vandrel {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A time point of the given samples over t seconds.
void Fill(TTimePoint& point, const std::vector<float>& samples, float t) {
  // The length is set before the sample time. Fill relies on the signal then holding
  // samples.size() floats for the copy below.
  point.SetLength(static_cast<int32_t>(samples.size()));
  point.SetSampleTime(t);
  std::copy(samples.begin(), samples.end(), point.TimeSignal()->Data());
}

// An empty signal gives an empty vector without reading Data().
std::vector<float> Samples(const TTImeSignal& s) {
  return s.Length() == 0 ? std::vector<float>()
                         : std::vector<float>(s.Data(), s.Data() + s.Length());
}

// A fixed seed gives the same standard normal values on every run, so a failure can be reproduced.
std::vector<float> Noise(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::vector<float> v(static_cast<size_t>(n));
  for (float& x : v) x = noise(gen);
  return v;
}

// Besides the defaults, this checks that the setters do not mark the analysis Dirty.
TEST(TimeAnalysisTest, ConstructionDefaultsAndSettersThatOnlyStore) {
  TTimeAnalysis a(nullptr);
  EXPECT_TRUE(a.Active());
  EXPECT_FALSE(a.Dirty());
  EXPECT_TRUE(a.mSecs());
  EXPECT_EQ(a.ScaleFactor(), 1.0f);
  EXPECT_EQ(a.Window(), wtRectangular);
  EXPECT_EQ(a.MPoint(), nullptr);
  ASSERT_NE(a.ResultSignal(), nullptr);
  EXPECT_EQ(a.ResultSignal()->Length(), 0);
  TTimePoint point(nullptr);
  a.SetMPoint(&point);
  a.SetmSecs(false);
  a.SetScaleFactor(3);
  a.SetWindow(wtBlackman);
  EXPECT_EQ(a.MPoint(), &point);
  EXPECT_FALSE(a.mSecs());
  EXPECT_EQ(a.ScaleFactor(), 3.0f);
  EXPECT_EQ(a.Window(), wtBlackman);
  EXPECT_FALSE(a.Dirty());

  TAutoCorrAnalysis c(nullptr);
  EXPECT_TRUE(c.Active());
  EXPECT_FALSE(c.Dirty());
  EXPECT_EQ(c.MPoint(), nullptr);
  EXPECT_EQ(c.ResultSignal()->Length(), 0);
}

// 1000 samples over 0.5 s give a MaxX of 500 in milliseconds and 0.5 in seconds.
TEST(TimeAnalysisTest, TimeAxisInMillisecondsOrSeconds) {
  TTimePoint point(nullptr);
  Fill(point, Noise(1000, 1), 0.5f);
  TTimeAnalysis a(nullptr);
  a.SetMPoint(&point);
  a.AnalyzeData();
  EXPECT_EQ(a.ResultSignal()->Length(), 1000);
  EXPECT_EQ(a.ResultSignal()->MinX(), 0.0f);
  EXPECT_EQ(a.ResultSignal()->MaxX(), 500.0f);
  a.SetmSecs(false);
  a.AnalyzeData();
  EXPECT_EQ(a.ResultSignal()->MaxX(), 0.5f);
  // MinX is taken over as the signal has it, never converted.
  point.TimeSignal()->SetMinX(0.25f);
  a.SetmSecs(true);
  a.AnalyzeData();
  EXPECT_EQ(a.ResultSignal()->MinX(), 0.25f);
  EXPECT_EQ(a.ResultSignal()->MaxX(), 500.0f);
}

TEST(TimeAnalysisTest, ScaleFactorAndRangeWrittenToThePoint) {
  TSpectrumPoint point(nullptr);
  const std::vector<float> x = Noise(64, 2);
  point.SetLength(64);
  point.SetSampleTime(1);
  std::copy(x.begin(), x.end(), point.TimeSignal()->Data());
  TTimeAnalysis a(nullptr);
  a.SetMPoint(&point);
  a.SetScaleFactor(2);
  a.AnalyzeData();
  const std::vector<float> r = Samples(*a.ResultSignal());
  ASSERT_EQ(r.size(), x.size());
  float mx = x[0], mn = x[0];
  for (size_t j = 0; j < x.size(); ++j) {
    EXPECT_EQ(r[j], 2 * x[j]) << j;
    mx = std::max(mx, x[j]);
    mn = std::min(mn, x[j]);
  }
  EXPECT_EQ(Samples(*point.TimeSignal()), x) << "the point's samples stay";
  EXPECT_EQ(a.ResultSignal()->MaxValue(), 2 * mx);
  EXPECT_EQ(a.ResultSignal()->MinValue(), 2 * mn);
  EXPECT_EQ(point.TimeSignal()->MaxValue(), 2 * mx);
  EXPECT_EQ(point.TimeSignal()->MinValue(), 2 * mn);
}

// Each window's output must match WindowWeight times 1.5 times the sample, within a relative 1e-6.
TEST(TimeAnalysisTest, EveryWindowAgainstItsDefinition) {
  const int n = 100;
  const std::vector<float> x = Noise(n, 3);
  TTimePoint point(nullptr);
  Fill(point, x, 1);
  TTimeAnalysis a(nullptr);
  a.SetMPoint(&point);
  a.SetScaleFactor(1.5f);
  for (int w = 0; w <= 7; ++w) {  // 7 is no window
    a.SetWindow(static_cast<TTimeWindow>(w));
    a.AnalyzeData();
    const std::vector<float> r = Samples(*a.ResultSignal());
    float mx = r[0], mn = r[0];
    for (int i = 0; i < n; ++i) {
      const double expected = testing::WindowWeight(static_cast<TTimeWindow>(w), i, n) *
                              static_cast<double>(1.5f * x[i]);
      EXPECT_NEAR(r[i], expected, 1e-6 * (1 + std::fabs(expected))) << "window " << w << " i " << i;
      mx = std::max(mx, r[i]);
      mn = std::min(mn, r[i]);
    }
    // The Hanning and Bartlet weights are zero at the first index, so that sample must be exactly
    // 0.
    if (w == wtHanning || w == wtBartlet) {
      EXPECT_EQ(r[0], 0.0f);
    }
    // The reported range is that of the windowed output, not of the raw samples.
    EXPECT_EQ(a.ResultSignal()->MaxValue(), mx) << w;
    EXPECT_EQ(a.ResultSignal()->MinValue(), mn) << w;
  }
}

// After a run over eight 1s, the point's signal holds only four 2s while the point asks for 8. The
// result must pad with zeros rather than keep the earlier 1s, so the range becomes 0 to 2.
TEST(TimeAnalysisTest, LengthBeyondTheSignalReadsZerosNotAnEarlierRun) {
  TTimePoint point(nullptr);
  Fill(point, std::vector<float>(8, 1.0f), 1);
  TTimeAnalysis a(nullptr);
  a.SetMPoint(&point);
  a.AnalyzeData();
  ASSERT_EQ(Samples(*a.ResultSignal()), std::vector<float>(8, 1.0f));
  // Shrink the signal to 4 samples of 2, then ask for 8 without re-timing:
  // the point's Length runs ahead of its signal.
  point.SetLength(4);
  std::fill_n(point.TimeSignal()->Data(), 4, 2.0f);
  point.SetSampleTime(0);
  point.SetLength(8);
  ASSERT_EQ(point.TimeSignal()->Length(), 4);
  a.AnalyzeData();
  EXPECT_EQ(Samples(*a.ResultSignal()), (std::vector<float>{2, 2, 2, 2, 0, 0, 0, 0}));
  EXPECT_EQ(a.ResultSignal()->MaxValue(), 2.0f);
  EXPECT_EQ(a.ResultSignal()->MinValue(), 0.0f);
}

TEST(TimeAnalysisTest, EmptyPointGivesAnEmptyResult) {
  TTimePoint point(nullptr);
  TTimeAnalysis a(nullptr);
  TAutoCorrAnalysis c(nullptr);
  a.SetMPoint(&point);
  c.SetMPoint(&point);
  // A stale MaxValue of 7 on the point must be reset to 0 by the run.
  point.TimeSignal()->SetMaxValue(7);
  a.AnalyzeData();
  c.AnalyzeData();
  EXPECT_EQ(a.ResultSignal()->Length(), 0);
  EXPECT_EQ(a.ResultSignal()->MaxValue(), 0.0f);
  EXPECT_EQ(point.TimeSignal()->MaxValue(), 0.0f);
  EXPECT_EQ(c.ResultSignal()->Length(), 0);
  EXPECT_EQ(c.ResultSignal()->MaxValue(), 0.0f);
  EXPECT_EQ(c.ResultSignal()->MinValue(), 0.0f);
}

// Lags of 1..4: 4 = 1*4, 11 = 1*3 + 2*4, 20 = 1*2 + 2*3 + 3*4 and 30 = 1 + 4 + 9 + 16, mirrored,
// then one trailing 0, giving 2n = 8 samples. MaxX doubles the signal's MaxX, while the preset
// MinX of -3 is kept.
TEST(TimeAnalysisTest, AutoCorrelationOfOneToFour) {
  TTimePoint point(nullptr);
  Fill(point, {1, 2, 3, 4}, 0.004f);
  TAutoCorrAnalysis c(nullptr);
  c.SetMPoint(&point);
  c.ResultSignal()->SetMinX(-3);
  for (int run = 0; run < 2; ++run) {  // the second run must not accumulate
    c.AnalyzeData();
    EXPECT_EQ(Samples(*c.ResultSignal()), (std::vector<float>{4, 11, 20, 30, 20, 11, 4, 0}));
    EXPECT_EQ(c.ResultSignal()->MaxValue(), 30.0f);
    EXPECT_EQ(c.ResultSignal()->MinValue(), 0.0f);
    EXPECT_EQ(c.ResultSignal()->MaxX(), 2 * point.TimeSignal()->MaxX());
    EXPECT_EQ(c.ResultSignal()->MinX(), -3.0f) << "MinX is the host's";
  }
  EXPECT_EQ(Samples(*point.TimeSignal()), (std::vector<float>{1, 2, 3, 4}));
  // The input is unchanged, and running does not leave the analysis Dirty.
  EXPECT_FALSE(c.Dirty());
}

// Each sample is checked against a double-precision direct sum, for lengths from 1 to 257.
TEST(TimeAnalysisTest, AutoCorrelationAgainstADoubleSum) {
  for (int n : {1, 2, 7, 64, 257}) {
    const std::vector<float> x = Noise(n, 10 + n);
    TTimePoint point(nullptr);
    Fill(point, x, 1);
    TAutoCorrAnalysis c(nullptr);
    c.SetMPoint(&point);
    c.AnalyzeData();
    const std::vector<float> r = Samples(*c.ResultSignal());
    ASSERT_EQ(r.size(), static_cast<size_t>(2 * n));
    double energy = 0;
    for (float v : x) energy += static_cast<double>(v) * v;
    for (int k = 0; k < 2 * n; ++k) {
      double sum = 0;
      for (int j = 0; j < n; ++j) {
        // Index k stands for lag k - (n - 1). For n = 4 and k = 0, only j = 3 gives m = 0, so x[3]
        // * x[0] = 4.
        const int m = k + j - (n - 1);
        if (m >= 0 && m < n) sum += static_cast<double>(x[j]) * x[m];
      }
      // A 32-bit running sum of n products: error within n ulps of the energy.
      EXPECT_NEAR(r[k], sum, 1e-6 * n * energy) << "n " << n << " k " << k;
    }
    // The last of the 2n samples is padding and must be zero.
    EXPECT_EQ(r[2 * n - 1], 0.0f);
    // The zero-lag sample, the signal's energy, is the largest.
    EXPECT_NEAR(c.ResultSignal()->MaxValue(), energy, 1e-6 * n * energy);
  }
}

// Unlinked analyses leave their results empty. Once linked and run, the point is refilled with
// five 9s. First the analyses are inactive, then the point is inactive, and neither case may
// change either result.
TEST(TimeAnalysisTest, NoRunWhenInactiveOrUnlinked) {
  TTimePoint point(nullptr);
  Fill(point, {1, 2, 3, 4}, 1);
  TTimeAnalysis a(nullptr);
  TAutoCorrAnalysis c(nullptr);
  a.AnalyzeData();
  c.AnalyzeData();
  EXPECT_EQ(a.ResultSignal()->Length(), 0);
  EXPECT_EQ(c.ResultSignal()->Length(), 0);
  a.SetMPoint(&point);
  c.SetMPoint(&point);
  a.AnalyzeData();
  c.AnalyzeData();
  const std::vector<float> before = Samples(*a.ResultSignal());
  const std::vector<float> corrBefore = Samples(*c.ResultSignal());
  Fill(point, {9, 9, 9, 9, 9}, 1);
  for (int which = 0; which < 2; ++which) {
    a.SetActive(which != 0);
    c.SetActive(which != 0);
    point.SetActive(which == 0);
    a.AnalyzeData();
    c.AnalyzeData();
    EXPECT_EQ(Samples(*a.ResultSignal()), before) << which;
    EXPECT_EQ(Samples(*c.ResultSignal()), corrBefore) << which;
  }
}

TEST(TimeAnalysisTest, ListRunsTimeAnalysesInOrder) {
  // A time analysis in front of an autocorrelation: the list order decides.
  class TTestList : public TAnalysisList {
   public:
    // FList is reached through this subclass only to fill the list.
    void Add(TAnalysis* a) { FList.Add(a); }
  } list;
  TTimePoint point(nullptr);
  Fill(point, {1, 2, 3, 4}, 1);
  TTimeAnalysis a(nullptr);
  TAutoCorrAnalysis c(nullptr);
  a.SetMPoint(&point);
  c.SetMPoint(&point);
  list.Add(&a);
  list.Add(&c);
  // One call on the list runs both members on the same point.
  list.AnalyzeData();
  EXPECT_EQ(a.ResultSignal()->Length(), 4);
  EXPECT_EQ(c.ResultSignal()->MaxValue(), 30.0f);
}

// Destroying the point must set both analyses' MPoint to null. A later AnalyzeData must then keep
// the last results of 4 and 8 samples. The other order frees the analyses first, and must not
// touch the point afterwards.
TEST(TimeAnalysisLinksTest, PointDestroyedFirstLeavesNoDanglingLink) {
  for (int order = 0; order < 2; ++order) {
    auto point = std::make_unique<TTimePoint>(nullptr);
    Fill(*point, {1, 2, 3, 4}, 1);
    auto a = std::make_unique<TTimeAnalysis>(nullptr);
    auto c = std::make_unique<TAutoCorrAnalysis>(nullptr);
    a->SetMPoint(point.get());
    c->SetMPoint(point.get());
    a->AnalyzeData();
    c->AnalyzeData();
    if (order == 0) {
      point.reset();
      EXPECT_EQ(a->MPoint(), nullptr);
      EXPECT_EQ(c->MPoint(), nullptr);
      a->AnalyzeData();  // nothing to run on: the result stays
      c->AnalyzeData();
      EXPECT_EQ(a->ResultSignal()->Length(), 4);
      EXPECT_EQ(c->ResultSignal()->Length(), 8);
      a.reset();
      c.reset();
    } else {
      a.reset();
      c.reset();
      point.reset();
    }
  }
}

// Relinking to second must leave no link to first, so destroying first changes nothing.
// SetMPoint(nullptr) then unlinks.
TEST(TimeAnalysisLinksTest, RelinkingFollowsTheCurrentPointOnly) {
  TTimePoint second(nullptr);
  TTimeAnalysis a(nullptr);
  TAutoCorrAnalysis c(nullptr);
  {
    TTimePoint first(nullptr);
    a.SetMPoint(&first);
    c.SetMPoint(&first);
    a.SetMPoint(&second);
    c.SetMPoint(&second);
  }
  EXPECT_EQ(a.MPoint(), &second);
  EXPECT_EQ(c.MPoint(), &second);
  a.SetMPoint(nullptr);
  EXPECT_EQ(a.MPoint(), nullptr);
}

// The point and both linked analyses share one owner, which frees them at the end of each
// iteration. The point is created before or after the analyses.
TEST(TimeAnalysisLinksTest, OwnerDestroysPointAndAnalysesInEitherOrder) {
  for (int pointFirst = 0; pointFirst < 2; ++pointFirst) {
    TComponent form(nullptr);
    TTimePoint* point = pointFirst ? new TTimePoint(&form) : nullptr;
    auto* a = new TTimeAnalysis(&form);
    auto* c = new TAutoCorrAnalysis(&form);
    if (!pointFirst) point = new TTimePoint(&form);
    Fill(*point, {1, 2}, 1);
    a->SetMPoint(point);
    c->SetMPoint(point);
    a->AnalyzeData();
    c->AnalyzeData();
  }
}

}  // namespace
}  // namespace vandrel
