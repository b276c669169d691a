#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "vandrel/SignalAnalysis/BandAnalysis.h"

namespace vandrel {
namespace {

constexpr double kPi = std::numbers::pi;

// Acceleration in m/s^2: 4 sin(2 pi 50 t) + 2 sin(2 pi 1600 t) + 30 sin(2 pi 0.5 t)
// (a drift below the cut-off). Velocity RMS from 10 to 1000 Hz in mm/s holds
// the 50 Hz term alone: 1000 * 4 / (2 pi 50) / sqrt 2.
void FillAcceleration(TMeasuringPoint& Point, double Rate) {
  float* x = Point.TimeSignal()->Data();
  for (int j = 0; j < Point.Length(); ++j) {
    const double t = j / Rate;
    x[j] = static_cast<float>(4 * std::sin(2 * kPi * 50 * t) + 2 * std::sin(2 * kPi * 1600 * t) +
                              30 * std::sin(2 * kPi * 0.5 * t));
  }
}

TEST(BandAnalysis, VelocityAndDisplacementRmsOfAccelerationSinesFromEitherSource) {
  const double rate = 8192;
  const double velocity = 1000 * 4 / (2 * kPi * 50) / std::sqrt(2.0);
  const double displacement = 1e6 * 4 / std::pow(2 * kPi * 50, 2) / std::sqrt(2.0);  // um

  TSpectrumPoint spectrumPoint;
  spectrumPoint.SetLength(32768);
  spectrumPoint.SetSampleTime(static_cast<float>(32768 / rate));
  FillAcceleration(spectrumPoint, rate);
  TAmpltAnalysis spectrum;
  spectrum.SetMPoint(&spectrumPoint);
  spectrum.SetTimeWindow(wtHanning);
  spectrum.SetSpectrumType(atRMS);
  spectrum.AnalyzeData();

  TTimePoint timePoint;
  timePoint.SetLength(40000);
  timePoint.SetSampleTime(static_cast<float>(40000 / rate));
  FillAcceleration(timePoint, rate);
  TWelchAnalysis welch;
  welch.SetMPoint(&timePoint);
  // Lines of 0.5 Hz, so the drift sits on a line and does not leak.
  welch.SetSegmentLength(16384);
  welch.SetScaling(wsDensity);
  welch.AnalyzeData();

  struct TCase {
    TIntegration Integration;
    float Scale;
    double Expected;
  };
  for (const TCase c : {TCase{inOnce, 1000, velocity}, TCase{inTwice, 1e6f, displacement}}) {
    for (bool fromWelch : {false, true}) {
      TBandAnalysis band;
      if (fromWelch)
        band.SetWelchAnalysis(&welch);
      else
        band.SetSpectrumAnalysis(&spectrum);
      band.SetIntegration(c.Integration);
      band.SetIntegrationScale(c.Scale);
      band.SetCutOffFrequency(5);
      band.AnalyzeData();
      EXPECT_NEAR(band.Value(), c.Expected, 2e-3 * c.Expected)
          << "integration " << c.Integration << (fromWelch ? " from Welch" : " from the spectrum");
    }
  }
  // No integration: the acceleration RMS of the band 1000 .. 2000 Hz.
  TBandAnalysis band;
  band.SetSpectrumAnalysis(&spectrum);
  band.SetLowFrequency(1000);
  band.SetHighFrequency(2000);
  band.AnalyzeData();
  EXPECT_NEAR(band.Value(), 2 / std::sqrt(2.0), 2e-3);
}

TEST(BandAnalysis, SettingsAndLinksSurviveAnyInput) {
  TBandAnalysis band;
  band.SetLowFrequency(-5);
  EXPECT_EQ(band.LowFrequency(), 0);
  band.SetHighFrequency(std::nanf(""));
  EXPECT_EQ(band.HighFrequency(), 0);
  band.SetIntegration(static_cast<TIntegration>(7));
  EXPECT_EQ(band.Integration(), inNone);
  band.SetIntegrationScale(std::nanf(""));
  EXPECT_EQ(band.IntegrationScale(), 1);
  band.AnalyzeData();  // no source: Value kept
  EXPECT_EQ(band.Value(), 0);

  // A spectrum in decibels cannot be summed: Value is kept.
  TSpectrumPoint point;
  point.SetLength(1024);
  point.SetSampleTime(1);
  FillAcceleration(point, 1024);
  auto spectrum = std::make_unique<TAmpltAnalysis>();
  spectrum->SetMPoint(&point);
  spectrum->SetTimeWindow(wtHanning);
  spectrum->SetLogarithmic(true);
  spectrum->AnalyzeData();
  band.SetSpectrumAnalysis(spectrum.get());
  band.SetLowFrequency(40);
  band.SetHighFrequency(60);
  band.AnalyzeData();
  EXPECT_EQ(band.Value(), 0);
  spectrum->SetLogarithmic(false);
  spectrum->AnalyzeData();
  band.AnalyzeData();
  EXPECT_NEAR(band.Value(), 4 / std::sqrt(2.0), 0.05);
  spectrum.reset();
  EXPECT_EQ(band.SpectrumAnalysis(), nullptr);
  auto welch = std::make_unique<TWelchAnalysis>();
  band.SetWelchAnalysis(welch.get());
  band.AnalyzeData();  // a Welch analysis that has not run has no lines
  EXPECT_NEAR(band.Value(), 4 / std::sqrt(2.0), 0.05);
  welch.reset();
  EXPECT_EQ(band.WelchAnalysis(), nullptr);
}

}  // namespace
}  // namespace vandrel
