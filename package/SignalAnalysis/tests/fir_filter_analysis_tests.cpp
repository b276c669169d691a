// The FIR filter component: design from band parameters, setter clamps,
// filtering and resampling through the engine (checked against the engine
// driven directly with the same taps), the measured responses of the four
// filter types, unsafe calls, and the form round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vandrel/Dsp.h"
#include "vandrel/SignalAnalysis.h"
#include "vandrel/platform/ClassRegistry.h"
#include "vandrel/platform/FormStorage.h"
#include "vandrel/platform/Palette.h"

namespace vandrel {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> Noise(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (auto& x : v) x = dist(gen);
  return v;
}

void Fill(TMeasuringPoint& point, const std::vector<float>& samples) {
  std::copy(samples.begin(), samples.end(), point.TimeSignal()->Data());
}

std::vector<float> Samples(const TMeasuringPoint& point) {
  const float* d = point.TimeSignal()->Data();
  return std::vector<float>(d, d + point.TimeSignal()->Length());
}

std::vector<float> TapsOf(const TFIRFilterAnalysis& filter) {
  const float* d = filter.Taps()->Data();
  return d == nullptr ? std::vector<float>() : std::vector<float>(d, d + filter.Taps()->Length());
}

// The engine driven directly: the stream x filtered by taps h with the given
// factors, from a zero delay line.
std::vector<float> EngineStream(const std::vector<float>& h, const std::vector<float>& x,
                                int32_t up = 1, int32_t down = 1, int32_t upDelay = 0,
                                int32_t downDelay = 0) {
  FirState st{};
  const auto n = static_cast<int32_t>(h.size());
  if (up == 1 && down == 1)
    kvxsFirInit(h.data(), n, nullptr, &st);
  else
    kvxsFirInitMr(h.data(), n, nullptr, up, upDelay, down, downDelay, &st);
  const int32_t iterations = static_cast<int32_t>(x.size()) / down;
  std::vector<float> y(static_cast<size_t>(iterations) * up);
  kvxsbFir(&st, x.data(), y.data(), iterations);
  kvxFirFree(&st);
  return y;
}

std::vector<float> Design(int n, float f1, float f2, float f3, float f4, float fn, float ripple,
                          int type) {
  std::vector<float> h(n);
  FIRImpuls(n, f1, f2, f3, f4, fn, ripple, h.data(), type);
  return h;
}

// |H(f)| of taps h for a sampling rate fs, summed in double.
double Magnitude(const std::vector<float>& h, double f, double fs) {
  std::complex<double> sum = 0;
  const double w = 2 * kPi * f / fs;
  for (size_t i = 0; i < h.size(); ++i) sum += static_cast<double>(h[i]) * std::polar(1.0, -w * i);
  return std::abs(sum);
}

// The amplitude of the sinusoid of frequency f in x (sampled at fs) over
// its samples from First on, by a direct transform in double; a whole number
// of periods makes it exact.
double ToneAmplitude(const std::vector<float>& x, size_t First, double f, double fs) {
  std::complex<double> sum = 0;
  for (size_t j = First; j < x.size(); ++j)
    sum += static_cast<double>(x[j]) * std::polar(1.0, -2 * kPi * f * static_cast<double>(j) / fs);
  return 2 * std::abs(sum) / static_cast<double>(x.size() - First);
}

// A spectrum point of 1024 samples over 1 s: fN = 512 Hz.
class FIRFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    point.SetLength(1024);
    point.SetSampleTime(1.0f);
    filter.SetMPoint(&point);
  }
  // Pass band up to 125 Hz, stop band from 135 Hz.
  void DesignLowPass() {
    filter.SetCenterFrequency(100);
    filter.SetBandwidth(50);
    filter.SetTransitionBW1(10);
  }

  TSpectrumPoint point{nullptr};
  TFIRAnalysis filter{nullptr};
};

TEST_F(FIRFilterTest, StartsWithoutADesign) {
  TFIRFilterAnalysis fresh(nullptr);
  EXPECT_EQ(fresh.FilterType(), ftLowPass);
  EXPECT_EQ(fresh.FilterLength(), 1);
  EXPECT_EQ(fresh.Ripple(), 0.001f);
  EXPECT_EQ(fresh.StopBandAtt(), 60.0f);
  EXPECT_EQ(fresh.UpSample(), 1);
  EXPECT_EQ(fresh.DownSample(), 1);
  EXPECT_TRUE(fresh.AutoCalculate());
  EXPECT_TRUE(fresh.Active());
  EXPECT_FALSE(fresh.Dirty());
  EXPECT_FALSE(fresh.Initialized());
  EXPECT_EQ(fresh.Taps()->Length(), 0);
  EXPECT_EQ(fresh.OutputSignal()->Length(), 0);
  EXPECT_EQ(fresh.MPoint(), nullptr);
  fresh.SetTransitionBW1(10);  // a point is needed before anything is designed
  EXPECT_FALSE(fresh.Initialized());
  EXPECT_EQ(fresh.ProcessSample(1.0f), 0.0f);
}

TEST_F(FIRFilterTest, LowPassOf372TapsOnA1024SamplePoint) {
  DesignLowPass();
  EXPECT_EQ(filter.FilterType(), ftLowPass);
  EXPECT_EQ(filter.FilterLength(), 372);
  EXPECT_EQ(TapsOf(filter), Design(372, 125, 135, 0, 0, 512, 0.001f, ftLowPass));
  EXPECT_EQ(filter.OutputSignal()->Length(), 1024);
  EXPECT_TRUE(filter.Initialized());
  EXPECT_FALSE(filter.Dirty());
}

TEST_F(FIRFilterTest, TransitionWidthsDecideTheTypeAndTheBandEdges) {
  struct Case {
    float bw1, bw2;
    TFilterType preset, type;
    float f1, f2, f3, f4;
  };
  const Case cases[] = {
      {10, 0, ftHighPass, ftLowPass, 125, 135, 0, 0},
      {0, 10, ftLowPass, ftHighPass, 65, 75, 0, 0},
      {10, 10, ftLowPass, ftBandPass, 65, 75, 125, 135},
      {10, 10, ftHighPass, ftBandPass, 65, 75, 125, 135},
      {10, 10, ftBandStop, ftBandStop, 65, 75, 125, 135},
      {5, 20, ftBandPass, ftBandPass, 70, 75, 125, 145},  // narrower lower band sets the length
      {0, 0, ftBandStop, ftBandStop, 75, 75, 125, 125},   // no band: one tap
  };
  // The type may be chosen before or after the widths: a design with one
  // width in between derives a low-pass or high-pass filter, yet the two
  // widths make the two-band type the host chose.
  for (const bool typeFirst : {false, true})
    for (const Case& c : cases) {
      TFIRFilterAnalysis f(nullptr);
      f.SetMPoint(&point);
      if (typeFirst) f.SetFilterType(c.preset);
      f.SetCenterFrequency(100);
      f.SetBandwidth(50);
      f.SetTransitionBW1(c.bw1);
      f.SetTransitionBW2(c.bw2);
      if (!typeFirst) f.SetFilterType(c.preset);
      SCOPED_TRACE(testing::Message() << c.bw1 << "/" << c.bw2 << " preset " << c.preset
                                      << (typeFirst ? ", type first" : ", type last"));
      EXPECT_EQ(f.FilterType(), c.type);
      const float w1 = c.f2 - c.f1, w2 = c.f4 - c.f3;
      int32_t n = 1;
      if (w1 > 0 && (w1 < w2 || w2 == 0)) n = FIRSize(c.f1, c.f2, 512, 0.001f);
      if (w2 > 0 && (w1 >= w2 || w1 == 0)) n = FIRSize(c.f3, c.f4, 512, 0.001f);
      EXPECT_EQ(f.FilterLength(), n);
      EXPECT_EQ(TapsOf(f), Design(n, c.f1, c.f2, c.f3, c.f4, 512, 0.001f, c.type));
    }
  EXPECT_EQ(FIRSize(125, 135, 512, 0.001f), 372);
}

TEST_F(FIRFilterTest, CentreAndBandwidthAreClampedToTheNyquistFrequency) {
  TFIRFilterAnalysis unlinked(nullptr);
  unlinked.SetCenterFrequency(100);  // no point: ignored
  unlinked.SetBandwidth(50);
  EXPECT_EQ(unlinked.CenterFrequency(), 0.0f);
  EXPECT_EQ(unlinked.Bandwidth(), 0.0f);

  filter.SetAutoCalculate(false);
  filter.SetCenterFrequency(600);  // not below fN + 1 = 513
  EXPECT_EQ(filter.CenterFrequency(), 0.0f);
  filter.SetCenterFrequency(-1);
  EXPECT_EQ(filter.CenterFrequency(), 0.0f);
  filter.SetCenterFrequency(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(filter.CenterFrequency(), 0.0f);
  filter.SetBandwidth(512);  // not below fN
  EXPECT_EQ(filter.Bandwidth(), 0.0f);
  filter.SetBandwidth(-5);
  EXPECT_EQ(filter.Bandwidth(), 0.0f);
  filter.SetBandwidth(80);
  EXPECT_EQ(filter.Bandwidth(), 80.0f);
  filter.SetCenterFrequency(511.5f);
  EXPECT_EQ(filter.CenterFrequency(), 511.5f);
  EXPECT_FALSE(filter.Initialized()) << "no design without AutoCalculate";
  filter.Initialize();  // above fN - 1: moved to fN, the band shrinks to nothing
  EXPECT_EQ(filter.CenterFrequency(), 512.0f);
  EXPECT_EQ(filter.Bandwidth(), 0.0f);
  EXPECT_TRUE(filter.Initialized());

  filter.SetCenterFrequency(0);
  filter.SetBandwidth(50);
  filter.Initialize();  // a band around 0 cannot reach below it
  EXPECT_EQ(filter.Bandwidth(), 0.0f);

  filter.SetCenterFrequency(500);
  filter.SetBandwidth(100);
  filter.SetTransitionBW1(-3);
  EXPECT_EQ(filter.TransitionBW1(), 0.0f);
  filter.SetTransitionBW1(2000);
  filter.Initialize();  // the band ends at fN, and so does the transition band
  EXPECT_EQ(filter.Bandwidth(), 24.0f);
  EXPECT_EQ(filter.TransitionBW1(), 0.0f);
  EXPECT_EQ(filter.FilterLength(), 1);
}

TEST(FIRFilterClamps, PointsWithoutOrBelowAUsableNyquistFrequency) {
  // No timing yet: nothing to check against, the design clamps later.
  TTimePoint untimed(nullptr);
  TFIRFilterAnalysis f(nullptr);
  f.SetMPoint(&untimed);
  f.SetCenterFrequency(700);
  f.SetBandwidth(-1);
  EXPECT_EQ(f.CenterFrequency(), 700.0f);
  EXPECT_EQ(f.Bandwidth(), 0.0f);
  EXPECT_FALSE(f.Initialized());

  // fN = 1024 / 4000 Hz, below the one-hertz margins of the clamps: the
  // band is kept as set, and only what lies beyond fN itself is moved.
  untimed.SetLength(1024);
  untimed.SetSampleTime(2000);
  f.SetCenterFrequency(0.1f);
  f.SetBandwidth(0.05f);
  f.SetTransitionBW1(0.02f);
  EXPECT_TRUE(f.Initialized());
  EXPECT_EQ(f.CenterFrequency(), 0.1f);
  EXPECT_EQ(f.Bandwidth(), 0.05f);
  EXPECT_EQ(f.TransitionBW1(), 0.02f);
  EXPECT_EQ(f.FilterLength(), FIRSize(0.125f, 0.145f, 0.256f, 0.001f));
  f.SetTransitionBW1(0.5f);  // beyond fN: moved to fN, then cut at the band's end
  EXPECT_NEAR(f.TransitionBW1(), 0.256 - 0.125, 1e-6);
  f.SetCenterFrequency(1.2f);  // below fN + 1, so stored; the design moves it to fN
  EXPECT_EQ(f.CenterFrequency(), 0.256f);
  EXPECT_EQ(f.Bandwidth(), 0.0f);
}

TEST(FIRFilterSlowSignals, BandsBelowOneHertzMeetTheirAttenuation) {
  // Process values sampled at 1 Hz and slower (fN <= 1), 60 dB.
  struct Case {
    const char* name;
    int32_t length;
    float span;  // fs = length / span
    float centre, bandwidth, bw1, bw2;
    TFilterType type;
    double passLo, passHi, stopLo, stopHi;
  };
  const Case cases[] = {
      {"0.1 Hz low-pass at 1 Hz", 1024, 1024, 0.1f, 0, 0.05f, 0, ftLowPass, 0, 0.1, 0.15, 0.5},
      {"high-pass at 1 Hz", 4096, 4096, 0.3f, 0, 0, 0.05f, ftHighPass, 0.3, 0.5, 0, 0.25},
      {"0.01 Hz low-pass at 0.1 Hz", 512, 5120, 0.01f, 0, 0.005f, 0, ftLowPass, 0, 0.01, 0.015,
       0.05},
      {"low-pass at 2 Hz (fN = 1)", 1024, 512, 0.2f, 0, 0.1f, 0, ftLowPass, 0, 0.2, 0.3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTimePoint p(nullptr);
    p.SetLength(c.length);
    p.SetSampleTime(c.span);
    TFIRFilterAnalysis f(nullptr);
    f.SetMPoint(&p);
    f.SetCenterFrequency(c.centre);
    f.SetBandwidth(c.bandwidth);
    f.SetTransitionBW1(c.bw1);
    f.SetTransitionBW2(c.bw2);
    ASSERT_EQ(f.FilterType(), c.type);
    EXPECT_EQ(f.CenterFrequency(), c.centre);
    EXPECT_EQ(f.TransitionBW1(), c.bw1);
    EXPECT_EQ(f.TransitionBW2(), c.bw2);
    const auto h = TapsOf(f);
    ASSERT_GT(h.size(), 50u);
    const double fs = c.length / static_cast<double>(c.span);
    const double step = (c.stopHi - c.stopLo + c.passHi - c.passLo) / 4000;
    double worstPass = 0, worstStop = 0;
    for (double fr = c.passLo; fr <= c.passHi; fr += step)
      worstPass = std::max(worstPass, std::fabs(Magnitude(h, fr, fs) - 1));
    for (double fr = c.stopLo; fr <= c.stopHi; fr += step)
      worstStop = std::max(worstStop, Magnitude(h, fr, fs));
    EXPECT_LE(worstPass, 0.002) << h.size() << " taps";
    EXPECT_LE(20 * std::log10(worstStop), -58.0);
  }
}

TEST(FIRFilterSetters, RippleAttenuationFactorsAndLength) {
  TFIRFilterAnalysis f(nullptr);
  f.SetRipple(1.5f);
  EXPECT_EQ(f.Ripple(), 0.99f);
  EXPECT_FLOAT_EQ(f.StopBandAtt(), static_cast<float>(-20 * std::log10(0.99f)));
  f.SetRipple(-1);
  EXPECT_EQ(f.Ripple(), 0.001f);
  EXPECT_EQ(f.StopBandAtt(), 60.0f);
  f.SetRipple(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(f.Ripple(), 0.001f);
  f.SetStopBandAtt(200);
  EXPECT_EQ(f.StopBandAtt(), 150.0f);
  EXPECT_EQ(f.Ripple(), static_cast<float>(std::pow(10.0, -7.5)));
  f.SetStopBandAtt(40);
  EXPECT_EQ(f.Ripple(), 0.01f);
  f.SetStopBandAtt(-5);
  f.SetStopBandAtt(0);
  EXPECT_EQ(f.StopBandAtt(), 40.0f);
  EXPECT_EQ(f.Ripple(), 0.01f);
  f.SetRipple(1e-9f);
  EXPECT_EQ(f.StopBandAtt(), 150.0f);
  EXPECT_EQ(f.Ripple(), static_cast<float>(std::pow(10.0, -7.5)));
  // The ripple an attenuation gives keeps that attenuation (-20 log10 of it
  // would read 1.0000002 dB), so that a stored form, StopBandAtt before
  // Ripple, reads back as written; any other ripple sets its own.
  f.SetStopBandAtt(1);
  f.SetRipple(f.Ripple());
  EXPECT_EQ(f.StopBandAtt(), 1.0f);
  f.SetRipple(0.5f);
  EXPECT_EQ(f.StopBandAtt(), static_cast<float>(-20 * std::log10(0.5)));

  f.SetFilterLength(9000);
  EXPECT_EQ(f.FilterLength(), 5000);
  f.SetUpSample(0);
  f.SetDownSample(-2);
  EXPECT_EQ(f.UpSample(), 1);
  EXPECT_EQ(f.DownSample(), 1);
  f.SetDownSample(2);
  f.SetDownDelay(5);
  EXPECT_EQ(f.DownDelay(), 1);
  f.SetUpSample(3);
  f.SetUpDelay(3);
  EXPECT_EQ(f.UpDelay(), 2);
  f.SetUpDelay(1);
  EXPECT_EQ(f.UpDelay(), 1);
  EXPECT_TRUE(f.Dirty());
}

TEST_F(FIRFilterTest, ResamplingByThreeHalvesOnATimePoint) {
  TTimePoint tp(nullptr);
  tp.SetLength(1024);
  tp.SetSampleTime(1.0f);
  const auto x = Noise(1024, 7);
  Fill(tp, x);
  filter.SetMPoint(&tp);
  DesignLowPass();
  filter.SetUpSample(3);
  filter.SetDownSample(2);
  EXPECT_EQ(filter.OutputSignal()->Length(), 1536);
  filter.ProcessData();
  EXPECT_EQ(tp.Length(), 1536);
  EXPECT_EQ(tp.SampleTime(), 1.0f);
  EXPECT_EQ(tp.TimeSignal()->SampleFrequency(), 1536.0f);
  EXPECT_EQ(Samples(tp), EngineStream(TapsOf(filter), x, 3, 2));
}

TEST_F(FIRFilterTest, SpectrumPointRoundsTheResampledLengthUpAndZeroesThePadding) {
  // 1024 * 3 / 4 = 768 samples; the point stays at 1024, so the buffer (and
  // the input in it) is kept, and everything past 768 must be cleared.
  const auto x = Noise(1024, 8);
  Fill(point, x);
  DesignLowPass();
  filter.SetUpSample(3);
  filter.SetDownSample(4);
  filter.ProcessData();
  ASSERT_EQ(point.Length(), 1024);
  auto expected = EngineStream(TapsOf(filter), x, 3, 4);
  ASSERT_EQ(expected.size(), 768u);
  expected.resize(1024, 0.0f);
  EXPECT_EQ(Samples(point), expected);
}

TEST_F(FIRFilterTest, InactiveFilterOrPointLeavesTheSignalAlone) {
  const auto x = Noise(1024, 9);
  DesignLowPass();
  for (int which = 0; which < 2; ++which) {
    Fill(point, x);
    filter.SetActive(which != 0);
    point.SetActive(which == 0);
    filter.ProcessData();
    filter.AnalyzeData();
    EXPECT_EQ(Samples(point), x);
    EXPECT_EQ(filter.ProcessSample(1.0f), 0.0f);
  }
}

TEST_F(FIRFilterTest, ConsecutiveBlocksAndSamplesContinueOneStream) {
  DesignLowPass();
  const auto x = Noise(2048 + 300, 10);
  const std::vector<float> first(x.begin(), x.begin() + 1024);
  const std::vector<float> second(x.begin() + 1024, x.begin() + 2048);
  std::vector<float> y;
  Fill(point, first);
  filter.ProcessData();
  y = Samples(point);
  Fill(point, second);
  filter.AnalyzeData();
  const auto y2 = Samples(point);
  y.insert(y.end(), y2.begin(), y2.end());
  // The one-sample filter carries on where the blocks ended.
  for (size_t i = 2048; i < x.size(); ++i) y.push_back(filter.ProcessSample(x[i]));
  EXPECT_EQ(y, EngineStream(TapsOf(filter), x));
}

TEST_F(FIRFilterTest, ChangedSettingsRestartTheDelayLine) {
  DesignLowPass();
  Fill(point, Noise(1024, 11));
  filter.ProcessData();
  filter.SetStopBandAtt(70);  // redesign: the next block starts from silence
  const auto x = Noise(1024, 12);
  Fill(point, x);
  filter.ProcessData();
  EXPECT_EQ(Samples(point), EngineStream(TapsOf(filter), x));
}

TEST_F(FIRFilterTest, DesignedFiltersMeetTheirBandsWhenMeasured) {
  // 1024 samples over 1 s: fs = 1024 Hz. 60 dB, transition bands of 30 Hz.
  struct Band {
    double lo, hi;
  };
  struct Case {
    const char* name;
    float centre, bandwidth, bw1, bw2;
    TFilterType type;
    std::vector<Band> pass, stop;
  };
  const std::vector<Case> cases = {
      {"low-pass", 50, 100, 30, 0, ftLowPass, {{0, 100}}, {{130, 512}}},
      {"high-pass", 300, 200, 0, 30, ftHighPass, {{200, 512}}, {{0, 170}}},
      {"band-pass", 250, 100, 30, 30, ftBandPass, {{200, 300}}, {{0, 170}, {330, 512}}},
      {"band-stop", 250, 100, 30, 30, ftBandStop, {{0, 170}, {330, 512}}, {{200, 300}}},
  };
  const double ripple = 0.001;
  const double stopLimit = std::pow(10.0, -(60.0 - 2.0) / 20.0);
  for (const bool typeFirst : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(typeFirst ? "type set first" : "type set last");
      TFIRFilterAnalysis f(nullptr);
      f.SetMPoint(&point);
      f.SetRipple(static_cast<float>(ripple));
      if (typeFirst) f.SetFilterType(c.type);
      f.SetCenterFrequency(c.centre);
      f.SetBandwidth(c.bandwidth);
      f.SetTransitionBW1(c.bw1);
      f.SetTransitionBW2(c.bw2);
      if (!typeFirst) f.SetFilterType(c.type);
      ASSERT_EQ(f.FilterType(), c.type) << c.name;
      const auto h = TapsOf(f);
      ASSERT_GT(h.size(), 100u) << c.name;
      double worstPass = 0, worstStop = 0;
      for (const Band& b : c.pass)
        for (double fr = b.lo; fr <= b.hi; fr += 0.25)
          worstPass = std::max(worstPass, std::fabs(Magnitude(h, fr, 1024) - 1));
      for (const Band& b : c.stop)
        for (double fr = b.lo; fr <= b.hi; fr += 0.25)
          worstStop = std::max(worstStop, Magnitude(h, fr, 1024));
      EXPECT_LE(worstPass, 2 * ripple) << c.name << ", " << h.size() << " taps";
      EXPECT_LE(worstStop, stopLimit) << c.name << ": " << 20 * std::log10(worstStop) << " dB";
    }
}

TEST(FIRFilterResampling, LowPassKeepsItsBandAndTheLevelAtEveryUpSample) {
  // 50 Hz and 300 Hz of amplitude 1, 2048 samples over 2 s (fs = 1024 Hz);
  // a low-pass filter passing up to 100 Hz, stopping from 150 Hz by 60 dB,
  // designed at the rate it runs at, Up times the input's.
  struct Case {
    int32_t up, down;
  };
  const Case cases[] = {{1, 1}, {2, 1}, {4, 1}, {3, 2}, {4, 2}, {1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "up " << c.up << ", down " << c.down);
    TTimePoint p(nullptr);
    p.SetLength(2048);
    p.SetSampleTime(2.0f);
    std::vector<float> x(2048);
    for (size_t j = 0; j < x.size(); ++j) {
      const double t = static_cast<double>(j) / 1024;
      x[j] = static_cast<float>(std::sin(2 * kPi * 50 * t) + std::sin(2 * kPi * 300 * t));
    }
    Fill(p, x);
    TFIRFilterAnalysis f(nullptr);
    f.SetMPoint(&p);
    f.SetUpSample(c.up);
    f.SetDownSample(c.down);
    f.SetCenterFrequency(100);
    f.SetTransitionBW1(50);
    ASSERT_EQ(f.FilterType(), ftLowPass);

    // The plain design at fN = Up * 512 Hz, its taps Up times as large.
    const float fN = 512.0f * static_cast<float>(c.up);
    const int32_t n = FIRSize(100, 150, fN, 0.001f);
    auto expected = Design(n, 100, 150, 0, 0, fN, 0.001f, ftLowPass);
    for (float& h : expected) h = static_cast<float>(static_cast<double>(h) * c.up);
    EXPECT_EQ(TapsOf(f), expected);

    f.ProcessData();
    const double fs = 1024.0 * c.up / c.down;
    const auto y = Samples(p);
    ASSERT_EQ(y.size(), 2048u * c.up / c.down);
    const size_t second = y.size() / 2;  // the filter has long settled
    EXPECT_NEAR(ToneAmplitude(y, second, 50, fs), 1.0, 0.01);
    EXPECT_LT(20 * std::log10(ToneAmplitude(y, second, 300, fs)), -55.0);
  }
}

// ---------------------------------------------------------------------------
// Calls the plain reading of the design would make unsafe.

TEST_F(FIRFilterTest, PointResizedSinceTheDesignIsFilteredWhole) {
  TTimePoint tp(nullptr);
  tp.SetLength(1024);
  tp.SetSampleTime(1.0f);
  for (int32_t up : {1, 3}) {
    TFIRFilterAnalysis f(nullptr);
    f.SetMPoint(&tp);
    tp.SetLength(1024);
    f.SetCenterFrequency(100);
    f.SetBandwidth(50);
    f.SetTransitionBW1(10);
    f.SetUpSample(up);
    f.SetDownSample(2);
    ASSERT_EQ(f.OutputSignal()->Length(), 512 * up);
    tp.SetLength(4096);  // the output was sized for 1024 inputs
    const auto x = Noise(4096, 13);
    Fill(tp, x);
    f.ProcessData();
    EXPECT_EQ(tp.Length(), 2048 * up);
    EXPECT_EQ(f.OutputSignal()->Length(), 2048 * up);
    EXPECT_EQ(Samples(tp), EngineStream(TapsOf(f), x, up, 2)) << up;
  }
}

TEST_F(FIRFilterTest, PointWithoutItsSamplesIsReadOnlyAsFarAsItsBuffer) {
  TTimePoint tp(nullptr);
  tp.SetLength(1024);
  tp.SetSampleTime(1.0f);
  const auto x = Noise(1024, 14);
  Fill(tp, x);
  filter.SetMPoint(&tp);
  DesignLowPass();
  tp.SetSampleTime(0);  // untimed: a new Length no longer resizes the buffer
  tp.SetLength(5000);
  filter.ProcessData();
  EXPECT_EQ(Samples(tp), EngineStream(TapsOf(filter), x));
}

TEST_F(FIRFilterTest, WithoutAPointNothingIsFiltered) {
  auto owned = std::make_unique<TSpectrumPoint>(nullptr);
  owned->SetLength(1024);
  owned->SetSampleTime(1.0f);
  filter.SetMPoint(owned.get());
  DesignLowPass();
  ASSERT_TRUE(filter.Initialized());
  owned.reset();  // the filter is told and drops its link
  EXPECT_EQ(filter.MPoint(), nullptr);
  filter.ProcessData();
  EXPECT_EQ(filter.ProcessSample(1.0f), 0.0f);
  filter.SetCenterFrequency(20);  // ignored, nothing to design for
  filter.SetTransitionBW1(20);    // no design, the engine keeps its filter
  EXPECT_EQ(filter.CenterFrequency(), 100.0f);

  filter.SetMPoint(&point);
  const auto x = Noise(1024, 15);
  Fill(point, x);
  filter.SetMPoint(nullptr);
  filter.ProcessData();
  EXPECT_EQ(Samples(point), x);
}

TEST_F(FIRFilterTest, OneSampleFilteringIsRefusedWhenResampling) {
  const auto x = Noise(1024, 16);
  std::vector<float> results[2];
  for (int withSample = 0; withSample < 2; ++withSample) {
    TFIRFilterAnalysis f(nullptr);
    f.SetMPoint(&point);
    point.SetLength(1024);
    f.SetCenterFrequency(100);
    f.SetBandwidth(50);
    f.SetTransitionBW1(10);
    f.SetUpSample(2);
    if (withSample) {
      EXPECT_EQ(f.ProcessSample(0.5f), 0.0f);
    }
    Fill(point, x);
    f.ProcessData();
    results[withSample] = Samples(point);
  }
  EXPECT_EQ(results[0], results[1]) << "the refused sample entered the delay line";
}

TEST_F(FIRFilterTest, ZeroRippleRaisesAndTheWorkingFilterStays) {
  DesignLowPass();
  const auto taps = TapsOf(filter);
  EXPECT_THROW(filter.SetRipple(0), EZeroDivide);
  EXPECT_EQ(filter.Ripple(), 0.0f);
  EXPECT_EQ(filter.StopBandAtt(), 60.0f);
  EXPECT_TRUE(filter.Dirty());
  filter.SetTransitionBW1(20);  // no filter has a zero ripple: design refused
  EXPECT_EQ(TapsOf(filter), taps);
  EXPECT_EQ(filter.FilterLength(), 372);
  EXPECT_EQ(filter.TransitionBW1(), 20.0f);
  EXPECT_TRUE(filter.Dirty());
  const auto x = Noise(1024, 17);
  Fill(point, x);
  filter.ProcessData();
  EXPECT_EQ(Samples(point), EngineStream(taps, x));

  filter.SetRipple(0.001f);
  EXPECT_FALSE(filter.Dirty());
  EXPECT_EQ(filter.FilterLength(), FIRSize(125, 145, 512, 0.001f));
}

TEST_F(FIRFilterTest, UnknownFilterTypeIsRefusedUntilTheWidthsDecide) {
  filter.SetCenterFrequency(100);
  filter.SetBandwidth(50);
  const auto taps = TapsOf(filter);  // no transition band: one tap
  filter.SetFilterType(static_cast<TFilterType>(7));
  EXPECT_TRUE(filter.Dirty());
  EXPECT_EQ(TapsOf(filter), taps);
  filter.SetTransitionBW1(10);
  EXPECT_EQ(filter.FilterType(), ftLowPass);
  EXPECT_FALSE(filter.Dirty());
}

TEST_F(FIRFilterTest, OutputBeyondThe32BitRangeKeepsTheWorkingFilter) {
  DesignLowPass();
  const auto taps = TapsOf(filter);
  filter.SetUpSample(1 << 30);  // 2^40 output samples: no design
  EXPECT_EQ(filter.UpSample(), 1 << 30);
  EXPECT_TRUE(filter.Dirty());
  EXPECT_EQ(TapsOf(filter), taps);
  EXPECT_EQ(filter.OutputSignal()->Length(), 1024);
  const auto x = Noise(1024, 18);
  Fill(point, x);
  filter.ProcessData();  // still the single-rate filter
  EXPECT_EQ(point.Length(), 1024);
  EXPECT_EQ(Samples(point), EngineStream(taps, x));
}

TEST_F(FIRFilterTest, PhaseTheEngineRefusesKeepsTheRunningFilter) {
  DesignLowPass();
  filter.SetDownSample(3);
  filter.SetDownDelay(2);
  filter.SetDownSample(2);  // DownDelay 2 is not below 2: the engine reports it
  EXPECT_TRUE(filter.Dirty());
  EXPECT_TRUE(filter.Initialized());
  const auto x = Noise(1024, 19);
  Fill(point, x);
  filter.ProcessData();  // decimates by 3 as before, into a 341-sample output
  EXPECT_EQ(filter.OutputSignal()->Length(), 341);
  auto expected = EngineStream(TapsOf(filter), x, 1, 3, 0, 2);
  ASSERT_EQ(expected.size(), 341u);
  expected.resize(512, 0.0f);
  EXPECT_EQ(Samples(point), expected);

  filter.SetDownDelay(1);
  EXPECT_FALSE(filter.Dirty());
}

// ---------------------------------------------------------------------------

TEST(FIRFilterForm, SettingsRoundTripAndTheHostSetsTheBandAgain) {
  RegisterClass(TComponent::StaticClassInfo());
  RegisterClass(TSpectrumPoint::StaticClassInfo());
  RegisterClass(TFIRAnalysis::StaticClassInfo());
  std::string text;
  std::vector<float> taps;
  {
    TComponent form(nullptr);
    form.SetName("Form1");
    auto* fir = new TFIRAnalysis(&form);  // stored before the point it refers to
    fir->SetName("Filter1");
    auto* point = new TSpectrumPoint(&form);
    point->SetName("Point1");
    point->SetLength(1024);
    point->SetSampleTime(1.0f);
    fir->SetMPoint(point);
    fir->SetCenterFrequency(100);
    fir->SetBandwidth(50);
    fir->SetTransitionBW1(10);
    fir->SetTransitionBW2(15);
    fir->SetFilterType(ftBandStop);
    fir->SetRipple(0.0005f);
    fir->SetUpSample(3);
    fir->SetUpDelay(1);
    fir->SetDownSample(2);
    fir->SetDownDelay(1);
    taps = TapsOf(*fir);
    text = ComponentToString(form);
  }
  const char* const order[] = {
      "Active = True",         "MPoint = Point1",    "FilterType = ftBandStop",
      "CenterFrequency = 100", "TransitionBW1 = 10", "TransitionBW2 = 15",
      "StopBandAtt = ",        "Bandwidth = 50",     "FilterLength = ",
      "Ripple = 5e-04",        "UpSample = 3",       "UpDelay = 1",
      "DownSample = 2",        "DownDelay = 1"};
  size_t at = text.find("object Filter1: TFIRAnalysis");
  ASSERT_NE(at, std::string::npos) << text;
  for (const char* item : order) {
    const size_t next = text.find(item, at);
    ASSERT_NE(next, std::string::npos) << item << " missing or out of order\n" << text;
    at = next;
  }

  std::unique_ptr<TComponent> form(StringToComponent(text, nullptr));
  auto* fir = dynamic_cast<TFIRAnalysis*>(form->FindComponent("Filter1"));
  auto* point = dynamic_cast<TSpectrumPoint*>(form->FindComponent("Point1"));
  ASSERT_NE(fir, nullptr);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(fir->MPoint(), point);
  EXPECT_EQ(fir->FilterType(), ftBandStop);
  EXPECT_EQ(fir->TransitionBW1(), 10.0f);
  EXPECT_EQ(fir->TransitionBW2(), 15.0f);
  EXPECT_EQ(fir->Ripple(), 0.0005f);
  EXPECT_EQ(fir->UpSample(), 3);
  EXPECT_EQ(fir->UpDelay(), 1);
  EXPECT_EQ(fir->DownSample(), 2);
  EXPECT_EQ(fir->DownDelay(), 1);
  // The point is linked after every other property: the stored band met no
  // point and was ignored, as with a host that sets it before MPoint.
  EXPECT_EQ(fir->CenterFrequency(), 0.0f);
  EXPECT_EQ(fir->Bandwidth(), 0.0f);
  fir->SetCenterFrequency(100);
  fir->SetBandwidth(50);
  EXPECT_EQ(TapsOf(*fir), taps);
  EXPECT_EQ(ComponentToString(*form), text);

  fir->ProcessData();  // 1024 samples by 3/2: the spectrum point rounds 1536 up
  EXPECT_EQ(point->Length(), 2048);
}

TEST(FIRFilterRegistration, FilterComesFirstOnThePalettePage) {
  SignalAnalysis::Register();
  const TPalettePage* dsp = FindPalettePage("DSP");
  ASSERT_NE(dsp, nullptr);
  std::vector<std::string> names;
  for (const TPaletteEntry& e : dsp->Entries) names.push_back(e.ComponentClass->Name);
  ASSERT_GE(names.size(), 1u);
  EXPECT_EQ(names.front(), "TFIRAnalysis");
  UnRegisterModulePalette(nullptr);
  UnRegisterModuleClasses(nullptr);
}

}  // namespace
}  // namespace vandrel
