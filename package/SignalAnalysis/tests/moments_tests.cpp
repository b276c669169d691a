/*
 * Compares the kurtosis and skewness analyses, both fed by a mean analysis over a time point, with
 * a long double evaluation of the population moment formulas on seeded synthetic signals. It also
 * checks the degenerate cases. Too few, constant or non-finite samples must give 0. An inactive
 * point or analysis must keep the old value. A mean analysis destroyed while linked must leave its
 * dependants unlinked and returning 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "vandrel/SignalAnalysis/Moments.h"

namespace vandrel {
namespace {

// The textbook formulas in long double, straight from the definition.
struct TShape {
  // Skewness is m3 / m2^1.5 and Kurtosis is the excess m4 / m2² − 3, so a normal distribution
  // gives about 0 for both.
  long double Skewness, Kurtosis;
};

// Takes two passes: the mean first, then the central moments divided by n, not n − 1. For x = {1,
// 3}, the mean is 2, m2 = 1, m3 = 0 and m4 = 1, so skewness is 0 and kurtosis is 1 − 3 = −2.
TShape Direct(const std::vector<float>& x) {
  long double mean = 0;
  for (float v : x) mean += v;
  mean /= x.size();
  long double m2 = 0, m3 = 0, m4 = 0;
  for (float v : x) {
    const long double d = v - mean;
    m2 += d * d;
    m3 += d * d * d;
    m4 += d * d * d * d;
  }
  m2 /= x.size();
  m3 /= x.size();
  m4 /= x.size();
  return {m3 / std::pow(m2, 1.5L), m4 / (m2 * m2) - 3};
}

struct TChain {
  TTimePoint Point;
  TMeanAnalysis Mean;
  TKurtosisAnalysis Kurtosis;
  TSkewnessAnalysis Skewness;

  // The point is sized and filled before the mean analysis is linked to it, and both shape
  // analyses take their data through the mean analysis.
  explicit TChain(const std::vector<float>& x) {
    Point.SetLength(static_cast<int32_t>(x.size()));
    Point.SetSampleTime(1);
    std::copy(x.begin(), x.end(), Point.TimeSignal()->Data());
    Mean.SetMPoint(&Point);
    Kurtosis.SetMeanAnalysis(&Mean);
    Skewness.SetMeanAnalysis(&Mean);
  }
  // The mean analysis is never run here, yet the results must match the formulas, so the shape
  // analyses cannot rest on a value stored by an earlier run of it.
  void Run() {
    Kurtosis.AnalyzeData();
    Skewness.AnalyzeData();
  }
};

std::vector<float> Signal(const char* Kind, size_t n, double offset) {
  // Seeding with n makes each case reproducible and gives different lengths different streams.
  std::mt19937 gen(static_cast<uint32_t>(n));
  std::normal_distribution<double> gauss;
  std::exponential_distribution<double> expo;
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    double v = 0;
    // Only the first letter picks the shape; any other letter leaves v at 0, so the signal is the
    // constant offset.
    switch (Kind[0]) {
      case 'g':
        v = gauss(gen);
        break;
      case 'e':
        v = expo(gen);
        break;
      case 's':
        v = std::sin(2 * std::numbers::pi * 8 * t);
        break;
      case 'i':
        // Spikes of height 5 every 100 samples over small noise give heavy tails, hence the large
        // positive kurtosis and skewness expected below.
        v = 0.1 * gauss(gen) + (i % 100 == 0 ? 5.0 : 0.0);
        break;
    }
    x[i] = static_cast<float>(v + offset);
  }
  return x;
}

TEST(MomentAnalyses, MatchTheDirectFormulasOnDifferentShapes) {
  struct TCase {
    const char* Kind;
    size_t N;
    double Offset;
  };
  // The last two cases have three and two samples; any two distinct values give deviations ±a, so
  // m3 = 0 and m4 / m2² = 1, which yields skewness 0 and kurtosis −2.
  const TCase cases[] = {{"gauss", 4096, 0},   {"gauss", 65536, 1000},  {"exponential", 10000, 0},
                         {"sine", 4096, 0},    {"impulses", 20000, -3}, {"sine", 3, 0.5},
                         {"exponential", 2, 0}};
  for (const auto& c : cases) {
    const auto x = Signal(c.Kind, c.N, c.Offset);
    TChain chain(x);
    chain.Run();
    const TShape d = Direct(x);
    // The tolerance is relative to the magnitude plus 1, so results near zero are held to an
    // absolute 1e-5.
    const double tol = 1e-5 * (1 + std::fabs(static_cast<double>(d.Kurtosis)));
    EXPECT_NEAR(chain.Kurtosis.Value(), static_cast<double>(d.Kurtosis), tol)
        << c.Kind << " " << c.N;
    EXPECT_NEAR(chain.Skewness.Value(), static_cast<double>(d.Skewness),
                1e-5 * (1 + std::fabs(static_cast<double>(d.Skewness))))
        << c.Kind << " " << c.N;
  }
  // The values the field knows them by.
  TChain sine(Signal("sine", 4096, 0));
  sine.Run();
  // Eight whole periods of a sine give m4 / m2² = 1.5, so the excess kurtosis is −1.5, and the
  // symmetry gives skewness 0.
  EXPECT_NEAR(sine.Kurtosis.Value(), -1.5, 1e-5);
  EXPECT_NEAR(sine.Skewness.Value(), 0, 1e-5);
  TChain impulses(Signal("impulses", 20000, 0));
  impulses.Run();
  EXPECT_GT(impulses.Kurtosis.Value(), 20);
  EXPECT_GT(impulses.Skewness.Value(), 4);
}

TEST(MomentAnalyses, DegenerateInputsGiveZeroAndMissingConditionsKeepTheValue) {
  // One sample, a constant, a NaN, an infinity: no shape, 0.
  for (const std::vector<float>& x :
       {std::vector<float>{4}, std::vector<float>(100, 2.5f), std::vector<float>{1, NAN, 3},
        std::vector<float>{1, INFINITY, 3}}) {
    TChain chain(x);
    chain.Run();
    // Each of these inputs must give exactly 0, not NaN or a huge value.
    EXPECT_EQ(chain.Kurtosis.Value(), 0.0f);
    EXPECT_EQ(chain.Skewness.Value(), 0.0f);
  }
  // Values near the float limit: fourth powers still fit in double.
  const std::vector<float> huge{3e38f, -3e38f, 3e38f, 1};
  TChain big(huge);
  big.Run();
  EXPECT_NEAR(big.Kurtosis.Value(), static_cast<double>(Direct(huge).Kurtosis), 1e-5);
  TChain chain(Signal("exponential", 1000, 0));
  chain.Run();
  const float k = chain.Kurtosis.Value();
  ASSERT_NE(k, 0.0f);
  // With the point inactive, the changed sample must not be read, so the kurtosis stays k.
  chain.Point.SetActive(false);
  chain.Point.TimeSignal()->Data()[0] = 100;
  chain.Run();
  EXPECT_EQ(chain.Kurtosis.Value(), k);
  chain.Point.SetActive(true);
  // An inactive kurtosis analysis likewise skips its run and keeps k.
  chain.Kurtosis.SetActive(false);
  chain.Run();
  EXPECT_EQ(chain.Kurtosis.Value(), k);
  // A destroyed mean analysis leaves no dangling link.
  auto mean = std::make_unique<TMeanAnalysis>();
  TKurtosisAnalysis orphan;
  orphan.SetMeanAnalysis(mean.get());
  // Destroying the mean analysis clears the orphan's link, and a run with no mean analysis gives
  // 0.
  mean.reset();
  EXPECT_EQ(orphan.MeanAnalysis(), nullptr);
  orphan.AnalyzeData();
  EXPECT_EQ(orphan.Value(), 0.0f);
}

}  // namespace
}  // namespace vandrel
