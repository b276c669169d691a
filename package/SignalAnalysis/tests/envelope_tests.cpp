#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "vandrel/SignalAnalysis/Envelope.h"
#include "vandrel/platform/ClassRegistry.h"
#include "vandrel/platform/FormStorage.h"

namespace vandrel {
namespace {

constexpr double kPi = std::numbers::pi;

// An amplitude-modulated carrier: its envelope is the modulation, exactly.
TEST(EnvelopeAnalysis, EnvelopeOfAModulatedCarrierIsTheModulation) {
  const double fs = 8192;
  const int n = 8192;
  TTimePoint point;
  point.SetLength(n);
  point.SetSampleTime(static_cast<float>(n / fs));
  float* x = point.TimeSignal()->Data();
  auto envelope = [](double t) { return 1 + 0.5 * std::cos(2 * kPi * 16 * t); };
  for (int j = 0; j < n; ++j)
    x[j] = static_cast<float>(envelope(j / fs) * std::cos(2 * kPi * 1024 * j / fs));
  TEnvelopeAnalysis e;
  e.SetMPoint(&point);
  e.AnalyzeData();
  ASSERT_FALSE(e.Dirty());
  ASSERT_EQ(e.EnvelopePoint()->Length(), n);
  const float* env = e.EnvelopePoint()->TimeSignal()->Data();
  double worst = 0;
  for (int j = 0; j < n; ++j) worst = std::max(worst, std::fabs(env[j] - envelope(j / fs)));
  EXPECT_LT(worst, 1e-4);
  // The envelope spectrum: the mean removed, the modulation at 16 Hz with
  // its amplitude 0.5.
  EXPECT_NEAR(e.PeakFrequency(), 16, 1e-3);
  EXPECT_NEAR(e.Value(), 0.5, 1e-3);
  EXPECT_EQ(e.FilterLength(), 0);
}

// A rolling bearing with an outer-race defect: every 1 / 87.3 s a roller
// strikes it and rings a 3 kHz resonance, buried under a strong shaft
// component, a gear mesh and noise. The raw spectrum's strongest line is the
// shaft; the envelope spectrum's strongest lines are the defect frequency and
// its harmonics.
TEST(EnvelopeAnalysis, BearingDefectFrequencyAndHarmonicsDominateTheEnvelopeSpectrum) {
  const double fs = 20000, defect = 87.3, resonance = 3000, decay = 0.0006;
  const int n = 65536;
  std::mt19937 gen(5);
  std::normal_distribution<double> noise(0, 0.3);
  std::vector<double> x(n, 0.0);
  for (int j = 0; j < n; ++j) {
    const double t = j / fs;
    x[j] = 2.0 * std::sin(2 * kPi * 24.6 * t) + 0.8 * std::sin(2 * kPi * 640 * t) + noise(gen);
  }
  // Impacts with a little slip, as real bearings show.
  for (double t0 = 0.001; t0 < n / fs; t0 += (1 + 0.002 * noise(gen)) / defect) {
    for (int j = static_cast<int>(t0 * fs); j < n; ++j) {
      const double dt = j / fs - t0;
      if (dt > 10 * decay) break;
      if (dt >= 0) x[j] += 1.5 * std::exp(-dt / decay) * std::sin(2 * kPi * resonance * dt);
    }
  }
  TSpectrumPoint point;
  point.SetLength(n);
  point.SetSampleTime(static_cast<float>(n / fs));
  for (int j = 0; j < n; ++j) point.TimeSignal()->Data()[j] = static_cast<float>(x[j]);

  TAmpltAnalysis raw;
  raw.SetMPoint(&point);
  raw.SetTimeWindow(wtHanning);
  raw.AnalyzeData();
  const float* a = point.Spectrum()->Amplt();
  const int strongestRaw = static_cast<int>(std::max_element(a + 1, a + n / 2) - a);
  EXPECT_NEAR(strongestRaw / point.SampleTime(), 24.6, 1.0)
      << "the shaft dominates the raw spectrum";

  TEnvelopeAnalysis e;
  e.SetMPoint(&point);
  e.SetBandLow(2000);
  e.SetBandHigh(4000);
  e.SetFaultFrequency(static_cast<float>(defect));
  e.AnalyzeData();
  ASSERT_FALSE(e.Dirty());
  EXPECT_GT(e.FilterLength(), 1);
  const TSpectrumFacts f = e.Describe();
  // The three strongest local maxima of the envelope spectrum are the
  // defect frequency and its second and third harmonics.
  const TSpectrum& s = *e.EnvelopePoint()->Spectrum();
  std::vector<std::pair<float, int>> peaks;
  for (int k = 2; k < s.Length() - 1; ++k)
    if (s.Amplt()[k] > s.Amplt()[k - 1] && s.Amplt()[k] >= s.Amplt()[k + 1])
      peaks.push_back({s.Amplt()[k], k});
  std::sort(peaks.rbegin(), peaks.rend());
  ASSERT_GE(peaks.size(), 3u);
  std::vector<double> found;
  for (int i = 0; i < 3; ++i) found.push_back(peaks[i].second * f.LineSpacing);
  std::sort(found.begin(), found.end());
  for (int h = 1; h <= 3; ++h)
    EXPECT_NEAR(found[h - 1], h * defect, 2 * f.LineSpacing) << "harmonic " << h;
  EXPECT_NEAR(e.PeakFrequency(), defect, 2 * f.LineSpacing);
  EXPECT_EQ(e.Value(), peaks[0].first);
}

TEST(EnvelopeAnalysis, UnusableInputsChangeNothingAndFormsStoreTheSettings) {
  TEnvelopeAnalysis e;
  e.AnalyzeData();
  EXPECT_TRUE(e.Dirty());
  auto point = std::make_unique<TTimePoint>();
  point->SetLength(15);
  point->SetSampleTime(1);
  e.SetMPoint(point.get());
  e.AnalyzeData();
  EXPECT_TRUE(e.Dirty());
  // A band the filter's start-up would eat entirely.
  point->SetLength(100);
  e.SetBandLow(5);
  e.SetBandHigh(10);
  e.AnalyzeData();
  EXPECT_TRUE(e.Dirty());
  // A band beyond Nyquist is no band: the raw signal is demodulated.
  e.SetBandHigh(1e6f);
  e.AnalyzeData();
  EXPECT_FALSE(e.Dirty());
  EXPECT_EQ(e.EnvelopePoint()->Length(), 64);
  e.SetStopBandAtt(std::nanf(""));
  EXPECT_EQ(e.StopBandAtt(), 60);
  e.SetTimeWindow(static_cast<TTimeWindow>(-4));
  EXPECT_EQ(e.Window(), wtRectangular);
  e.SetFaultFrequency(1e30f);
  e.AnalyzeData();
  EXPECT_EQ(e.Value(), 0);
  point.reset();
  EXPECT_EQ(e.MPoint(), nullptr);

  RegisterClass(TComponent::StaticClassInfo());
  RegisterClass(TTimePoint::StaticClassInfo());
  RegisterClass(TEnvelopeAnalysis::StaticClassInfo());
  std::string text;
  {
    TComponent form(nullptr);
    form.SetName("Form1");
    auto* env = new TEnvelopeAnalysis(&form);
    env->SetName("Envelope1");
    auto* p = new TTimePoint(&form);
    p->SetName("Point1");
    env->SetMPoint(p);
    env->SetBandLow(2000);
    env->SetBandHigh(4000);
    env->SetFaultFrequency(87.5f);
    text = ComponentToString(form);
  }
  std::unique_ptr<TComponent> form(StringToComponent(text, nullptr));
  auto* env = dynamic_cast<TEnvelopeAnalysis*>(form->FindComponent("Envelope1"));
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->MPoint(), form->FindComponent("Point1"));
  EXPECT_EQ(env->BandLow(), 2000);
  EXPECT_EQ(env->BandHigh(), 4000);
  EXPECT_EQ(env->FaultFrequency(), 87.5f);
  EXPECT_EQ(env->Window(), wtHanning);
  EXPECT_EQ(ComponentToString(*form), text);
}

}  // namespace
}  // namespace vandrel
