#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "vandrel/Dsp.h"
#include "vandrel/SignalAnalysis.h"
#include "vandrel/SignalAnalysis/SpectrumFacts.h"
#include "vandrel/SignalAnalysis/Welch.h"
#include "vandrel/platform/ClassRegistry.h"
#include "vandrel/platform/FormStorage.h"
#include "vandrel/testing/RandomVectors.h"

namespace vandrel {
namespace {

constexpr double kPi = std::numbers::pi;

// Coherent gain and noise bandwidth of the periodic windows, from their
// cosine coefficients a_m: gain a_0, bandwidth (a_0^2 + sum a_m^2 / 2) / a_0^2.
struct TWindowCase {
  TTimeWindow Window;
  double Gain;
  double Lines;
};

double CosineEnbw(double a0, double a1, double a2) {
  return (a0 * a0 + (a1 * a1 + a2 * a2) / 2) / (a0 * a0);
}

TEST(SpectrumFacts, WindowGainsAndNoiseBandwidthsMatchTheirClosedForms) {
  const TWindowCase cases[] = {
      {wtRectangular, 1, 1},
      {wtHanning, 0.5, 1.5},
      {wtHamming, 0.54, CosineEnbw(0.54, 0.46, 0)},
      {wtFlatTop, 0.2810639, CosineEnbw(0.2810639, 0.5208972, 0.1980399)},
      {wtBartlet, 0.5, 4.0 / 3.0},
      {wtBlackman, 0.42, CosineEnbw(0.42, 0.5, 0.08)},
  };
  for (const auto& c : cases) {
    const TWindowFacts f = WindowFactsOf(c.Window, 4096);
    EXPECT_NEAR(f.CoherentGain, c.Gain, 1e-6) << TimeWindowNames()[c.Window];
    EXPECT_NEAR(f.NoiseBandwidthLines, c.Lines, 1e-5) << TimeWindowNames()[c.Window];
  }
  // The facts are those of the weights WindowSignal applies, at odd lengths
  // too.
  for (int n : {2, 3, 17, 1000}) {
    for (int w = wtRectangular; w <= wtExponent; ++w) {
      std::vector<float> ones(n, 1.0f);
      WindowSignal(w, n, ones.data());
      double s1 = 0, s2 = 0;
      for (float x : ones) s1 += x, s2 += static_cast<double>(x) * x;
      const TWindowFacts f = WindowFactsOf(static_cast<TTimeWindow>(w), n);
      EXPECT_NEAR(f.CoherentGain, s1 / n, 1e-12) << w << " " << n;
      EXPECT_NEAR(f.NoiseBandwidthLines, n * s2 / (s1 * s1), 1e-9) << w << " " << n;
    }
  }
  // The exponential window's correction is a fixed factor, not 1 / gain.
  EXPECT_FLOAT_EQ(WindowFactsOf(wtExponent, 1024).AmplitudeCorrection, 2.5583262f);
  EXPECT_FLOAT_EQ(WindowFactsOf(wtHanning, 1024).AmplitudeCorrection, 2.0f);
  // Codes outside the list and degenerate lengths stay finite.
  const TWindowFacts odd = WindowFactsOf(static_cast<TTimeWindow>(42), -5);
  EXPECT_EQ(odd.Window, wtRectangular);
  EXPECT_EQ(odd.NoiseBandwidthLines, 1);
}

TEST(SpectrumFacts, DescribeTheSpectrumAnalysisRunOnItsPoint) {
  TSpectrumPoint point;
  point.SetLength(2048);
  point.SetSampleTime(0.5f);
  point.SetSensorUnits("mm/s");
  TAmpltAnalysis a;
  a.SetMPoint(&point);
  a.SetTimeWindow(wtHanning);
  a.SetSpectrumType(atRMS);
  TSpectrumFacts f = DescribeSpectrum(a);
  EXPECT_EQ(f.Quantity, sqRMS);
  EXPECT_EQ(f.Unit, "mm/s");
  EXPECT_EQ(f.Lines, 1024);
  EXPECT_EQ(f.SegmentLength, 2048);
  EXPECT_DOUBLE_EQ(f.LineSpacing, 2.0);
  EXPECT_NEAR(f.NoiseBandwidthHz, 3.0, 1e-9);
  EXPECT_EQ(f.Averages, 1u);
  EXPECT_FALSE(f.Decibel);

  a.SetSpectrumType(atPower);
  a.SetLogarithmic(true);
  f = DescribeSpectrum(a);
  EXPECT_EQ(f.Unit, "(mm/s)^2");
  EXPECT_TRUE(f.Decibel);
  EXPECT_TRUE(f.DBRelativeToMax);
  a.SetLogType(ltRelative);
  EXPECT_FALSE(DescribeSpectrum(a).DBRelativeToMax);
  EXPECT_EQ(DescribeSpectrum(a).DBReference, 1);
  EXPECT_NE(DescribeSpectrum(a).ToString().find("dB re 1 (mm/s)^2"), std::string::npos);

  // Averaged spectra stay linear, and count their runs.
  a.SetAveraging(avInfiniteLinear);
  a.AnalyzeData();
  a.AnalyzeData();
  f = DescribeSpectrum(a);
  EXPECT_FALSE(f.Decibel);
  EXPECT_EQ(f.Averages, 2u);

  // Without a point only the settings are known.
  TAmpltAnalysis alone;
  EXPECT_EQ(DescribeSpectrum(alone).Lines, 0);
  EXPECT_EQ(DescribeSpectrum(alone).LineSpacing, 0);
  EXPECT_EQ(DescribeSpectrum(alone).Unit, "1");
}

// A sinusoid of amplitude A between two lines, and white noise, through the
// spectrum analysis with each window: the band level is A / sqrt 2 (and the
// noise's RMS), whatever the window spreads over its neighbours.
TEST(SpectrumFacts, BandRmsOfASineAndOfNoiseIsWindowIndependent) {
  const int n = 4096;
  const double fs = 4096, f0 = 400.37, amplitude = 3;
  for (TTimeWindow w : {wtRectangular, wtHanning, wtHamming, wtFlatTop, wtBlackman}) {
    TSpectrumPoint point;
    point.SetLength(n);
    point.SetSampleTime(static_cast<float>(n / fs));
    float* x = point.TimeSignal()->Data();
    for (int j = 0; j < n; ++j)
      x[j] = static_cast<float>(amplitude * std::sin(2 * kPi * f0 * j / fs));
    TAmpltAnalysis a;
    a.SetMPoint(&point);
    a.SetTimeWindow(w);
    a.AnalyzeData();
    const TSpectrumFacts f = DescribeSpectrum(a);
    const double rms = BandRms(f, point.Spectrum()->Amplt(), f.Lines, 300, 500);
    // The rectangular window leaks the off-line sinusoid beyond the band.
    EXPECT_NEAR(rms, amplitude / std::sqrt(2.0), w == wtRectangular ? 0.05 : 2e-3)
        << TimeWindowNames()[w];
    EXPECT_EQ(BandRms(f, point.Spectrum()->Amplt(), f.Lines, 600, 900) < 0.05, true);
  }
  // White noise of variance 1/3 (uniform on -1 .. 1): the band 0 .. fs/2
  // holds all of it; a band of a quarter of the lines a quarter of it.
  TSpectrumPoint point;
  point.SetLength(n);
  point.SetSampleTime(static_cast<float>(n / fs));
  const auto noise = testing::RandomFloats(n, 7);
  std::copy(noise.begin(), noise.end(), point.TimeSignal()->Data());
  double ms = 0;
  for (float v : noise) ms += static_cast<double>(v) * v;
  ms /= n;
  TAmpltAnalysis a;
  a.SetMPoint(&point);
  a.SetTimeWindow(wtHanning);
  a.SetSpectrumType(atRMS);
  a.AnalyzeData();
  const TSpectrumFacts f = DescribeSpectrum(a);
  EXPECT_NEAR(BandMeanSquare(f, point.Spectrum()->Amplt(), f.Lines, 1, fs / 2), ms, 0.03 * ms);
  EXPECT_NEAR(BandMeanSquare(f, point.Spectrum()->Amplt(), f.Lines, 512, 1024), ms / 4, 0.03 * ms);
  // Empty, inverted and out-of-range bands; null lines.
  EXPECT_EQ(BandRms(f, point.Spectrum()->Amplt(), f.Lines, 500, 400), 0);
  EXPECT_EQ(BandRms(f, point.Spectrum()->Amplt(), f.Lines, 5000, 9000), 0);
  EXPECT_EQ(BandRms(f, nullptr, f.Lines, 1, 100), 0);
  EXPECT_EQ(BandRms(f, point.Spectrum()->Amplt(), f.Lines, std::nan(""), 100), 0);
}

// Acceleration a(t) = A sin(2 pi f t): velocity amplitude A / (2 pi f),
// displacement A / (2 pi f)^2, whatever quantity the lines hold.
TEST(SpectrumFacts, IntegrationOfSinesMatchesTheClosedForms) {
  const int n = 8192;
  const double fs = 8192, amplitude = 9.81;
  struct TCase {
    double F;
    TSpectrumType Type;
  };
  for (const TCase c : {TCase{80, atNormal}, TCase{160, atRMS}, TCase{1000, atPower}}) {
    for (int times : {1, 2}) {
      TSpectrumPoint point;
      point.SetLength(n);
      point.SetSampleTime(static_cast<float>(n / fs));
      float* x = point.TimeSignal()->Data();
      for (int j = 0; j < n; ++j)
        x[j] = static_cast<float>(amplitude * std::sin(2 * kPi * c.F * j / fs) +
                                  50 * std::sin(2 * kPi * 2 * j / fs));  // below the cut-off
      TAmpltAnalysis a;
      a.SetMPoint(&point);
      a.SetTimeWindow(wtHanning);
      a.SetSpectrumType(c.Type);
      a.AnalyzeData();
      const TSpectrumFacts f = DescribeSpectrum(a);
      float* lines = point.Spectrum()->Amplt();
      IntegrateSpectrum(f, lines, f.Lines, times, 10.0, 1000.0);
      const double expected = 1000 * amplitude / std::pow(2 * kPi * c.F, times) / std::sqrt(2.0);
      EXPECT_NEAR(BandRms(f, lines, f.Lines, 1, fs / 2), expected, 1e-3 * expected)
          << c.F << " Hz, integrated " << times << " times";
      EXPECT_EQ(lines[2], 0.0f) << "the line below the cut-off is removed";
    }
  }
}

TEST(WelchAnalysis, SettingsAreLimitedAndStoredInForms) {
  TWelchAnalysis w;
  EXPECT_TRUE(w.Dirty());
  w.SetSegmentLength(1000);
  EXPECT_EQ(w.SegmentLength(), 1024);
  w.SetSegmentLength(-7);
  EXPECT_EQ(w.SegmentLength(), 2);
  w.SetSegmentLength(INT32_MAX);
  EXPECT_EQ(w.SegmentLength(), 1 << 24);
  w.SetOverlap(95);
  EXPECT_EQ(w.Overlap(), 90);
  w.SetOverlap(std::nanf(""));
  EXPECT_EQ(w.Overlap(), 0);
  w.SetTimeWindow(static_cast<TTimeWindow>(9));
  EXPECT_EQ(w.Window(), wtRectangular);
  w.SetAveraging(static_cast<TWelchAveraging>(-1));
  EXPECT_EQ(w.Averaging(), waMean);
  w.SetScaling(static_cast<TWelchScaling>(17));
  EXPECT_EQ(w.Scaling(), wsRMS);
  w.SetExponentialDecay(0);
  EXPECT_EQ(w.ExponentialDecay(), 1);
  w.SetSegmentLength(256);
  w.SetOverlap(75);
  EXPECT_EQ(w.SegmentStep(), 64);

  RegisterClass(TComponent::StaticClassInfo());
  RegisterClass(TTimePoint::StaticClassInfo());
  RegisterClass(TWelchAnalysis::StaticClassInfo());
  std::string text;
  {
    TComponent form(nullptr);
    form.SetName("Form1");
    auto* welch = new TWelchAnalysis(&form);
    welch->SetName("Welch1");
    auto* point = new TTimePoint(&form);
    point->SetName("Point1");
    welch->SetMPoint(point);
    welch->SetSegmentLength(512);
    welch->SetOverlap(66.5f);
    welch->SetTimeWindow(wtFlatTop);
    welch->SetAveraging(waPeakHold);
    welch->SetScaling(wsDensity);
    welch->SetDetrend(false);
    text = ComponentToString(form);
  }
  EXPECT_EQ(text.find("ExponentialDecay"), std::string::npos) << "defaults are not stored";
  std::unique_ptr<TComponent> form(StringToComponent(text, nullptr));
  auto* welch = dynamic_cast<TWelchAnalysis*>(form->FindComponent("Welch1"));
  ASSERT_NE(welch, nullptr);
  EXPECT_EQ(welch->MPoint(), form->FindComponent("Point1"));
  EXPECT_EQ(welch->SegmentLength(), 512);
  EXPECT_EQ(welch->Overlap(), 66.5f);
  EXPECT_EQ(welch->Window(), wtFlatTop);
  EXPECT_EQ(welch->Averaging(), waPeakHold);
  EXPECT_EQ(welch->Scaling(), wsDensity);
  EXPECT_FALSE(welch->Detrend());
  EXPECT_EQ(ComponentToString(*form), text);
}

TEST(WelchAnalysis, RunsOnlyOnUsableInputAndDropsADestroyedPoint) {
  TWelchAnalysis w;
  w.SetSegmentLength(64);
  w.AnalyzeData();  // no point
  EXPECT_TRUE(w.Dirty());
  auto point = std::make_unique<TTimePoint>();
  w.SetMPoint(point.get());
  point->SetLength(63);
  point->SetSampleTime(1);
  w.AnalyzeData();  // shorter than a segment
  EXPECT_TRUE(w.Dirty());
  EXPECT_EQ(w.Result()->Length(), 0);
  point->SetLength(200);
  point->SetSampleTime(2);
  point->SetActive(false);
  w.AnalyzeData();
  EXPECT_TRUE(w.Dirty());
  point->SetActive(true);
  point->TimeSignal()->Data()[10] = 1;
  w.AnalyzeData();
  EXPECT_FALSE(w.Dirty());
  EXPECT_EQ(w.Result()->Length(), 33);
  EXPECT_EQ(w.Averages(), 5u);  // starts 0, 32, ... 128 (step 32, 50 %)
  EXPECT_FLOAT_EQ(w.Result()->MaxX(), 50.0f);
  EXPECT_DOUBLE_EQ(w.Describe().LineSpacing, 100.0 / 64);
  // The description is that of the lines held, until the next run.
  EXPECT_EQ(w.Describe().Quantity, sqRMS);
  w.SetScaling(wsDensity);
  w.SetSegmentLength(128);
  w.ResetAverage();
  EXPECT_EQ(w.Describe().Quantity, sqRMS);
  EXPECT_EQ(w.Describe().Lines, 33);
  EXPECT_EQ(w.Describe().Averages, 5u);
  w.AnalyzeData();
  EXPECT_EQ(w.Describe().Quantity, sqDensity);
  EXPECT_EQ(w.Describe().Lines, 65);
  EXPECT_EQ(w.Describe().Averages, 2u);
  point.reset();
  EXPECT_EQ(w.MPoint(), nullptr);
  w.AnalyzeData();  // nothing to do, nothing dangling
}

// Accumulated peak hold over records keeps the strongest run; a mean over
// two runs equals the mean over both runs' segments.
TEST(WelchAnalysis, AccumulatedAveragesSpanRuns) {
  TTimePoint point;
  point.SetLength(1024);
  point.SetSampleTime(1);
  TWelchAnalysis w;
  w.SetMPoint(&point);
  w.SetSegmentLength(256);
  w.SetOverlap(0);
  w.SetScaling(wsPower);
  w.SetAccumulate(true);
  w.SetAveraging(waPeakHold);
  float* x = point.TimeSignal()->Data();
  for (double amplitude : {2.0, 5.0, 3.0}) {
    for (int j = 0; j < 1024; ++j)
      x[j] = static_cast<float>(amplitude * std::cos(2 * kPi * 64 * j / 256.0));
    w.AnalyzeData();
  }
  EXPECT_EQ(w.Averages(), 12u);
  // Line 64 of 256 at 1024 Hz: 256 Hz. Power is amplitude squared; the
  // Hanning window spreads it over the neighbours, whose sum the noise
  // bandwidth removes.
  const TSpectrumFacts f = w.Describe();
  EXPECT_NEAR(BandMeanSquare(f, w.Result()->Amplt(), f.Lines, 200, 300), 25.0 / 2, 1e-3);
  w.ResetAverage();
  w.AnalyzeData();
  EXPECT_EQ(w.Averages(), 4u);
  EXPECT_NEAR(BandMeanSquare(f, w.Result()->Amplt(), f.Lines, 200, 300), 9.0 / 2, 1e-3);
}

TEST(WelchAnalysis, LinesAtZeroAndHalfTheRateReadTheirAmplitude) {
  // x = c + A cos(pi j): a constant and a cosine at half the sampling rate,
  // each one real term; their amplitude is their RMS, their power its square.
  struct Case {
    TWelchScaling Scaling;
    double Dc, Nyquist;  // expected for c = 1.5, A = 2
  };
  const Case cases[] = {{wsAmplitude, 1.5, 2}, {wsRMS, 1.5, 2}, {wsPower, 2.25, 4}};
  for (TTimeWindow window : {wtRectangular, wtHanning, wtFlatTop}) {
    for (const Case& c : cases) {
      TTimePoint point;
      point.SetLength(4096);
      point.SetSampleTime(4);
      float* x = point.TimeSignal()->Data();
      for (int j = 0; j < 4096; ++j) x[j] = static_cast<float>(1.5 + 2 * (j % 2 ? -1 : 1));
      TWelchAnalysis w;
      w.SetMPoint(&point);
      w.SetSegmentLength(256);
      w.SetTimeWindow(window);
      w.SetDetrend(false);
      w.SetScaling(c.Scaling);
      w.AnalyzeData();
      const float* a = w.Result()->Amplt();
      // Both terms fall exactly on their lines, where every window's
      // weights add up to its coherent gain, so each reads the closed form.
      SCOPED_TRACE("window " + std::to_string(window) + " scaling " + std::to_string(c.Scaling));
      EXPECT_NEAR(a[0], c.Dc, 1e-4 * c.Dc);
      EXPECT_NEAR(a[128], c.Nyquist, 1e-4 * c.Nyquist);
      // A band sum counts the Nyquist line's mean square once: A^2 = 4.
      const TSpectrumFacts f = w.Describe();
      if (window == wtRectangular) {
        EXPECT_NEAR(BandMeanSquare(f, a, f.Lines, 1, 10000), 4.0, 1e-3);
      }
    }
  }
}

TEST(SpectrumFacts, DecibelsAreTenLogForPowerAndTwentyLogForAmplitude) {
  struct Case {
    TSpectrumQuantity Quantity;
    bool ReStrongest;
    std::vector<float> In;
    std::vector<double> Out;  // NaN: no logarithm
  };
  const double nan = std::nan("");
  const double span = 60;
  const Case cases[] = {
      // 9 (mm/s)^2 is 9.54 dB re 1 (mm/s)^2; 3 mm/s is 9.54 dB re 1 mm/s.
      {sqPower, false, {9, 1, 0}, {10 * std::log10(9.0), 0, 10 * std::log10(9.0) - span}},
      {sqPeak, false, {3, 1, 0}, {20 * std::log10(3.0), 0, 20 * std::log10(3.0) - span}},
      {sqRMS, false, {0.5, 1e-9}, {-20 * std::log10(2.0), -20 * std::log10(2.0) - span}},
      {sqDensity, false, {100, 10}, {20, 10}},
      // Re the strongest line: the same ratios in power and in amplitude.
      {sqPower, true, {9, 1, 0}, {0, -10 * std::log10(9.0), -span}},
      {sqPeak, true, {3, 1, 1e-9}, {0, -20 * std::log10(3.0), -span}},
      {sqPeak, false, {-1, nan, 2}, {nan, nan, 20 * std::log10(2.0)}},
      {sqPower, false, {0, 0}, {-span, -span}},
  };
  for (const Case& c : cases) {
    std::vector<float> v = c.In;
    LinesToDecibels(c.Quantity, v.data(), static_cast<int32_t>(v.size()), span, c.ReStrongest);
    for (size_t k = 0; k < v.size(); ++k) {
      if (std::isnan(c.Out[k]))
        EXPECT_TRUE(std::isnan(v[k])) << k;
      else
        EXPECT_NEAR(v[k], c.Out[k], 1e-5) << "quantity " << c.Quantity << " line " << k;
    }
  }
  LinesToDecibels(sqPeak, nullptr, 3, span, true);  // nothing to convert
}

}  // namespace
}  // namespace vandrel
