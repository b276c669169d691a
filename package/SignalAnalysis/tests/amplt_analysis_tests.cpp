/*
 * Checks the spectrum analysis end to end: a known sine's amplitude under each spectrum type,
 * scale and decibel setting, averaging across runs, defaults and their storage, runs refused for
 * missing inputs, math errors, and agreement with double-precision direct DFT models across
 * windows, record lengths, the DC line and four-quadrant phase. Points are filled straight through
 * their time signal, and most checks compare the float lines of the point's spectrum after
 * AnalyzeData. Fill and Hold set length and sample time before writing, since the buffer sizes
 * follow those setters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "WindowWeights.h"
#include "vandrel/SignalAnalysis.h"

namespace vandrel {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A spectrum point of n samples over t seconds holding f(time).
template <class F>
void Fill(TSpectrumPoint& point, int n, float t, F f) {
  point.SetLength(n);
  point.SetSampleTime(t);
  float* data = point.TimeSignal()->Data();
  for (int j = 0; j < n; ++j) data[j] = static_cast<float>(f(j * static_cast<double>(t) / n));
}

class SpectrumAnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 3 sin(2 pi 50 t) over one second, 1024 samples: line 50 holds amplitude 3.
    Fill(point, 1024, 1.0f, [](double t) { return 3 * std::sin(2 * kPi * 50 * t); });
    analysis.SetMPoint(&point);
  }
  const float* Amplt() const { return point.Spectrum()->Amplt(); }

  TSpectrumPoint point{nullptr};
  TFFTAnalysis analysis{nullptr};
};

TEST_F(SpectrumAnalysisTest, SineAmplitudeAndItsConversions) {
  struct Case {
    TSpectrumType type;
    float scale;
    double expected;
  };
  const Case cases[] = {{atNormal, 1, 3}, {atRMS, 1, 3 / std::sqrt(2.0)},
                        {atPower, 1, 9},  {atNormal, 2, 6},
                        {atReal, 1, 3},   {atRMS, 2, 6 / std::sqrt(2.0)}};
  for (const Case& c : cases) {
    analysis.SetSpectrumType(c.type);
    analysis.SetScaleFactor(c.scale);
    analysis.AnalyzeData();
    EXPECT_NEAR(Amplt()[50], c.expected, 2e-5 * c.expected) << c.type << " x" << c.scale;
    EXPECT_FLOAT_EQ(point.Spectrum()->MaxValue(), Amplt()[50]);
    for (int k : {0, 1, 49, 51, 100, 511}) EXPECT_LT(std::fabs(Amplt()[k]), 1e-4) << k;
    EXPECT_FALSE(analysis.Dirty());
  }
}

TEST_F(SpectrumAnalysisTest, RunLeavesTheTimeSignalAndRecordsItsRange) {
  // The copy also covers the element after the 1024 samples, so a write there shows as well as any
  // change to the samples.
  std::vector<float> before(point.TimeSignal()->Data(), point.TimeSignal()->Data() + 1025);
  analysis.SetTimeWindow(wtHanning);
  analysis.SetDCDump(true);
  analysis.AnalyzeData();
  EXPECT_EQ(std::vector<float>(point.TimeSignal()->Data(), point.TimeSignal()->Data() + 1025),
            before);
  // MaxValue and MinValue must equal the extremes of the raw samples, not of the windowed or
  // mean-removed ones.
  float mx = before[0], mn = before[0];
  for (int j = 0; j < 1024; ++j) mx = std::max(mx, before[j]), mn = std::min(mn, before[j]);
  EXPECT_EQ(point.TimeSignal()->MaxValue(), mx);
  EXPECT_EQ(point.TimeSignal()->MinValue(), mn);
  EXPECT_NEAR(Amplt()[50], 3, 1e-4) << "Hanning keeps an on-bin amplitude";
}

TEST_F(SpectrumAnalysisTest, DecibelScales) {
  struct Case {
    TLogType type;
    TLogDBSpan span;
    double line50, floor;
  };
  const double rel = 20 * std::log10(3.0);
  const Case cases[] = {{ltAbsolute, ls120, 0, -120},
                        {ltAbsolute, ls60, 0, -60},
                        {ltAbsolute, ls150, 0, -150},
                        {ltRelative, ls120, rel, rel - 120},
                        {ltRelative, ls90, rel, rel - 90}};
  for (const Case& c : cases) {
    analysis.SetLogarithmic(true);
    analysis.SetLogType(c.type);
    analysis.SetLogDBSpan(c.span);
    analysis.AnalyzeData();
    EXPECT_NEAR(Amplt()[50], c.line50, 1e-4);
    EXPECT_NEAR(point.Spectrum()->MaxValue(), c.line50, 1e-4);
    float lowest = 1e9f;
    for (int k = 0; k < 512; ++k) lowest = std::min(lowest, Amplt()[k]);
    EXPECT_GE(lowest, static_cast<float>(c.floor) - 1e-4f);
    EXPECT_NEAR(point.Spectrum()->MinValue(), lowest, 0);
    EXPECT_FALSE(analysis.Dirty());
  }
}

TEST(SpectrumAnalysisConstant, DCDumpDecidesLineZero) {
  for (bool dump : {false, true}) {
    TSpectrumPoint point(nullptr);
    Fill(point, 256, 1.0f, [](double) { return 2.0; });
    TFFTAnalysis analysis(nullptr);
    analysis.SetMPoint(&point);
    analysis.SetDCDump(dump);
    analysis.AnalyzeData();
    EXPECT_FLOAT_EQ(point.Spectrum()->Amplt()[0], dump ? 0.0f : 4.0f);
  }
}

// Runs the analysis once per amplitude of a 10 Hz sine and returns line 10 after each run.
std::vector<float> AverageOverRuns(TFFTAnalysis& analysis, TSpectrumPoint& point,
                                   std::initializer_list<double> amplitudes) {
  std::vector<float> line10;
  for (double a : amplitudes) {
    float* data = point.TimeSignal()->Data();
    for (int j = 0; j < 512; ++j)
      data[j] = static_cast<float>(a * std::sin(2 * kPi * 10 * j / 512.0));
    analysis.AnalyzeData();
    line10.push_back(point.Spectrum()->Amplt()[10]);
  }
  return line10;
}

class AveragingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    point.SetLength(512);
    point.SetSampleTime(1);
    analysis.SetMPoint(&point);
  }
  TSpectrumPoint point{nullptr};
  TFFTAnalysis analysis{nullptr};
};

TEST_F(AveragingTest, LinearIsTheMeanOfAllRuns) {
  analysis.SetAveraging(avInfiniteLinear);
  // Linear averaging gives the running mean: 1, then (1 + 2)/2 = 1.5, then (1 + 2 + 3)/3 = 2;
  // setting the count back to 0 makes the next run start a new mean.
  auto line = AverageOverRuns(analysis, point, {1, 2, 3});
  EXPECT_NEAR(line[0], 1, 1e-5);
  EXPECT_NEAR(line[1], 1.5, 1e-5);
  EXPECT_NEAR(line[2], 2, 1e-5);
  EXPECT_EQ(analysis.AveragedSpectrum(), 3u);
  analysis.SetAveragedSpectrum(0);  // restart
  line = AverageOverRuns(analysis, point, {5});
  EXPECT_NEAR(line[0], 5, 1e-5);
}

TEST_F(AveragingTest, ExponentialWeighsTheNewestByOneOverDecay) {
  analysis.SetAveraging(avInfiniteExponential);
  analysis.SetExpDecay(5);
  // With decay 5 the second run reads 1 + (6 − 1)/5 = 2; decay 1 replaces the average by the
  // newest spectrum.
  auto line = AverageOverRuns(analysis, point, {1, 6});
  EXPECT_NEAR(line[0], 1, 1e-5);
  EXPECT_NEAR(line[1], 2, 1e-5);
  analysis.SetExpDecay(1);  // follows the newest spectrum
  line = AverageOverRuns(analysis, point, {4});
  EXPECT_NEAR(line[0], 4, 1e-5);
}

TEST_F(AveragingTest, NoneResetsTheCount) {
  analysis.SetAveraging(avInfiniteLinear);
  AverageOverRuns(analysis, point, {1, 2});
  analysis.SetAveraging(avNone);
  // Switching to avNone clears the count of 2 and the line shows only the newest amplitude.
  auto line = AverageOverRuns(analysis, point, {7});
  EXPECT_EQ(analysis.AveragedSpectrum(), 0u);
  EXPECT_NEAR(line[0], 7, 1e-5);
}

TEST_F(AveragingTest, ScaleAndConversionApplyOnceToTheAverage) {
  analysis.SetAveraging(avInfiniteLinear);
  analysis.SetScaleFactor(2);
  analysis.SetSpectrumType(atPower);
  // Averaging the already squared scaled lines would give (4 + 16)/2 = 10 on the second run
  // instead of the expected 9.
  auto line = AverageOverRuns(analysis, point, {1, 2, 3});
  // Mean amplitudes 1, 1.5, 2, scaled by 2 and squared once.
  EXPECT_NEAR(line[0], 4, 1e-4);
  EXPECT_NEAR(line[1], 9, 1e-4);
  EXPECT_NEAR(line[2], 16, 1e-4);
}

TEST_F(AveragingTest, LogarithmicAveragesStayLinearAndDirty) {
  analysis.SetAveraging(avInfiniteLinear);
  analysis.SetLogarithmic(true);
  auto line = AverageOverRuns(analysis, point, {2});
  EXPECT_NEAR(line[0], 2, 1e-5);
  EXPECT_TRUE(analysis.Dirty());
}

TEST(SpectrumAnalysisSettings, SettersAndDefaults) {
  TFFTAnalysis a(nullptr);
  EXPECT_EQ(a.SpectrumType(), atNormal);
  EXPECT_FALSE(a.DCDump());
  EXPECT_EQ(a.LogType(), ltAbsolute);
  EXPECT_FALSE(a.Logarithmic());
  EXPECT_EQ(a.LogDBSpan(), ls120);
  EXPECT_EQ(a.DBSpan(), 120);
  EXPECT_EQ(a.ScaleFactor(), 1.0f);
  EXPECT_EQ(a.Window(), wtRectangular);
  EXPECT_EQ(a.Averaging(), avNone);
  EXPECT_EQ(a.ExponentialDecay(), 5);
  EXPECT_EQ(a.AveragedSpectrum(), 0u);
  EXPECT_EQ(a.MPoint(), nullptr);
  EXPECT_TRUE(a.AutoCalculate());
  // Decays of 0 and below clamp to 1, the value that follows the newest spectrum.
  for (int v : {0, -3}) {
    a.SetExpDecay(v);
    EXPECT_EQ(a.ExponentialDecay(), 1);
  }
  const std::pair<TLogDBSpan, int> spans[] = {{ls60, 60}, {ls90, 90}, {ls120, 120}, {ls150, 150}};
  for (auto [span, db] : spans) {
    a.SetLogDBSpan(span);
    EXPECT_EQ(a.DBSpan(), db);
  }
  // Every setter but SetAutoCalculate raises Dirty.
  TSpectrumPoint p(nullptr);
  p.SetLength(8);
  p.SetSampleTime(1);
  a.SetMPoint(&p);
  a.AnalyzeData();
  ASSERT_FALSE(a.Dirty());
  // SetAutoCalculate leaves Dirty clear, while even an unchanged scale factor of 1 raises it.
  a.SetAutoCalculate(false);
  EXPECT_FALSE(a.Dirty());
  a.SetScaleFactor(1);
  EXPECT_TRUE(a.Dirty());
}

TEST(SpectrumAnalysisSettings, PublishedPropertiesInOrder) {
  std::vector<std::string> names;
  // The list must match the published properties exactly and in order, with DCLine and
  // FourQuadrantPhase last.
  for (const TPropInfo* p : TFFTAnalysis::StaticClassInfo().Properties()) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Dirty", "Active", "MPoint", "Window", "SpectrumType",
                                             "LogType", "Logarithmic", "LogDBSpan", "DCDump",
                                             "ScaleFactor", "Averaging", "ExponentialDecay",
                                             "DCLine", "FourQuadrantPhase"}));
  TFFTAnalysis a(nullptr);
  for (const TPropInfo* p : TFFTAnalysis::StaticClassInfo().Properties()) {
    // A fresh analysis stores only these three; every other property sits at its default and is
    // left out of the stream.
    const bool alwaysStored =
        p->Name == "Active" || p->Name == "MPoint" || p->Name == "ScaleFactor";
    if (p->Name == "Dirty")
      EXPECT_FALSE(p->IsStored(a)) << "read-only";
    else
      EXPECT_EQ(p->IsStored(a), alwaysStored) << p->Name << ": a new analysis stores only these";
  }
}

TEST(SpectrumAnalysisInputs, MissingOrInactiveInputsChangeNothing) {
  TSpectrumPoint point(nullptr);
  Fill(point, 64, 1.0f, [](double t) { return std::sin(2 * kPi * 4 * t); });
  point.Spectrum()->Amplt()[4] = -1;
  TFFTAnalysis analysis(nullptr);
  analysis.AnalyzeData();  // no point
  analysis.SetMPoint(&point);
  analysis.SetActive(false);
  analysis.AnalyzeData();
  analysis.SetActive(true);
  point.SetActive(false);
  analysis.AnalyzeData();
  // None of the three runs (no point, inactive analysis, inactive point) touched the spectrum, and
  // Dirty stays raised.
  EXPECT_EQ(point.Spectrum()->Amplt()[4], -1);
  EXPECT_TRUE(analysis.Dirty());

  TSpectrumPoint empty(nullptr);  // time signal of length 0
  analysis.SetMPoint(&empty);
  analysis.AnalyzeData();
  EXPECT_TRUE(analysis.Dirty());

  TSpectrumPoint single(nullptr);  // one sample: no spectral lines
  single.SetLength(1);
  single.SetSampleTime(1);
  analysis.SetMPoint(&single);
  analysis.AnalyzeData();
  EXPECT_TRUE(analysis.Dirty());
  EXPECT_EQ(single.TimeSignal()->MaxValue(), 0.0f);

  TSpectrumPoint resized(nullptr);  // time signal shortened behind the point's back
  resized.SetLength(64);
  resized.SetSampleTime(1);
  // The time signal is cut to 16 while the point still claims 64, and the analysis leaves the
  // mismatch unanalysed.
  resized.TimeSignal()->SetLength(16);
  analysis.SetMPoint(&resized);
  analysis.AnalyzeData();
  EXPECT_TRUE(analysis.Dirty());
}

TEST(SpectrumAnalysisFailures, LogarithmWithoutValueRaises) {
  // Relative decibels of an all-zero signal: the reference 0 has no logarithm.
  TSpectrumPoint zero(nullptr);
  zero.SetLength(64);
  zero.SetSampleTime(1);
  TFFTAnalysis analysis(nullptr);
  analysis.SetMPoint(&zero);
  analysis.SetLogarithmic(true);
  analysis.SetLogType(ltRelative);
  EXPECT_THROW(analysis.AnalyzeData(), EMathError);
  EXPECT_TRUE(analysis.Dirty());
  // Absolute decibels of an all-zero signal are well defined: every line at the floor.
  analysis.SetLogType(ltAbsolute);
  analysis.AnalyzeData();
  // With the default 120 dB span an all-zero line reads the floor, −120, exactly.
  EXPECT_EQ(zero.Spectrum()->Amplt()[3], -120.0f);

  // A negative scale factor makes negative ratios.
  TSpectrumPoint sine(nullptr);
  Fill(sine, 64, 1.0f, [](double t) { return 1 + std::sin(2 * kPi * 4 * t); });
  analysis.SetMPoint(&sine);
  // With scale −1 the logarithm fails and raises, yet the check after the throw finds no line left
  // as NaN.
  analysis.SetScaleFactor(-1);
  EXPECT_THROW(analysis.AnalyzeData(), EMathError);
  EXPECT_TRUE(analysis.Dirty());
  for (int k = 0; k < 32; ++k) EXPECT_FALSE(std::isnan(sine.Spectrum()->Amplt()[k])) << k;
}

// Independent model: windowed direct DFT in double precision, scaled as the
// analysis defines its lines (2/N |F(k)| times the window correction; line 0
// combines the sum and the alternating sum).
std::vector<double> ModelSpectrum(const std::vector<float>& x, TTimeWindow window, bool dcDump) {
  const int n = static_cast<int>(x.size());
  // The mean is summed and rounded in float, so the dumped model subtracts a float-rounded mean
  // rather than the exact double one.
  double mean32 = 0;
  {
    float s = 0;
    for (float v : x) s += v;
    mean32 = static_cast<float>(s / n);
  }
  std::vector<double> w(n, 1.0);
  // Each window's correction comes from a float constant; Hanning weights average 0.5, so its
  // factor 2 restores an on-line tone's amplitude, and Hamming's 1.85185 is 1/0.54.
  double factor = 1;
  for (int i = 0; i < n; ++i) {
    const double phi = 2 * kPi * i / n;
    switch (window) {
      case wtHanning:
        w[i] = 0.5 * (1 - std::cos(phi));
        factor = 2.0f;
        break;
      case wtHamming:
        w[i] = 0.54 - 0.46 * std::cos(phi);
        factor = 1.8518518f;
        break;
      case wtBlackman:
        w[i] = 0.42 - 0.5 * std::cos(phi) + 0.08 * std::cos(2 * phi);
        factor = 2.3809524f;
        break;
      case wtFlatTop:
        w[i] = 0.2810639 - 0.5208972 * std::cos(phi) + 0.1980399 * std::cos(2 * phi);
        factor = 3.5579097f;
        break;
      case wtBartlet:
        w[i] = 1 - std::fabs((2.0 * i - n) / n);
        factor = 2.0f;
        break;
      default:
        break;
    }
  }
  std::vector<double> xw(n);
  for (int i = 0; i < n; ++i) xw[i] = w[i] * (x[i] - (dcDump ? mean32 : 0.0));
  const int lines = n / 2;
  std::vector<double> amplt(lines);
  for (int k = 0; k < lines; ++k) {
    std::complex<double> f = 0;
    for (int j = 0; j < n; ++j)
      f += xw[j] *
           std::polar(1.0, -2 * kPi * static_cast<double>((static_cast<long long>(k) * j) % n) / n);
    amplt[k] = 2.0 / n * std::abs(f);
  }
  double s = 0, t = 0;
  for (int j = 0; j < n; ++j) s += xw[j], t += (j % 2 ? -1 : 1) * xw[j];
  amplt[0] = 2.0 / n * std::sqrt(s * s + t * t);
  for (double& a : amplt) a *= factor;
  return amplt;
}

TEST(SpectrumAnalysisModel, RandomSignalMatchesWindowedDirectDft) {
  std::mt19937 gen(20261211);
  std::normal_distribution<float> noise(0.5f, 1.0f);
  for (int n : {64, 1024}) {
    for (TTimeWindow window :
         {wtRectangular, wtHanning, wtHamming, wtFlatTop, wtBartlet, wtBlackman}) {
      for (bool dump : {false, true}) {
        std::vector<float> x(n);
        for (float& v : x) v = noise(gen);
        TSpectrumPoint point(nullptr);
        point.SetLength(n);
        point.SetSampleTime(0.25f);
        std::copy(x.begin(), x.end(), point.TimeSignal()->Data());
        TFFTAnalysis analysis(nullptr);
        analysis.SetMPoint(&point);
        analysis.SetTimeWindow(window);
        analysis.SetDCDump(dump);
        analysis.AnalyzeData();
        const auto model = ModelSpectrum(x, window, dump);
        double peak = 0;
        for (double a : model) peak = std::max(peak, a);
        // The tolerance scales with the model's peak and with log2 n, allowing float rounding that
        // grows with the number of transform stages.
        for (int k = 0; k < n / 2; ++k)
          ASSERT_NEAR(point.Spectrum()->Amplt()[k], model[k], 2e-5 * peak * std::log2(n))
              << "n " << n << " window " << window << " dump " << dump << " line " << k;
      }
    }
  }
}

TEST(SpectrumAnalysisFFT, ComplexAndRealTransformInPlace) {
  TAmpltAnalysis analysis(nullptr);
  // One complex point at index 1 of four: the forward transform is flat.
  std::vector<float> data(9, 0.0f);
  data[1] = 1;
  analysis.ComplexFFT(4, data.data(), 1);
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(data[2 * k + 1], 1.0f);
    EXPECT_FLOAT_EQ(data[2 * k + 2], 0.0f);
  }
  std::vector<float> real{0, 1, 1, 1, 1, 1, 1, 1, 1};  // eight samples of 1
  // The eight floats from index 1 are the real samples; all ones give the sum 8 in element 1 and 0
  // in element 2.
  analysis.RealFFT(4, real.data(), 1);
  EXPECT_FLOAT_EQ(real[1], 8.0f);
  EXPECT_FLOAT_EQ(real[2], 0.0f);
  // A count of 3 and a null buffer both raise EInvalidOp.
  EXPECT_THROW(analysis.ComplexFFT(3, data.data(), 1), EInvalidOp);
  EXPECT_THROW(analysis.RealFFT(4, nullptr, 1), EInvalidOp);
}

// Line k of the record x (windowed over its own samples, zero-padded to N)
// by a double-precision DFT with numpy's kernel exp(-2 pi i jk/N).
std::complex<double> Line(const std::vector<float>& x, TTimeWindow Window, int N, int k) {
  // Only the record's own n samples enter the sum, weighted by an n-sample window, so anything
  // between n and N counts as zero whatever the point holds there.
  const int n = static_cast<int>(x.size());
  std::complex<double> f = 0;
  for (int j = 0; j < n; ++j)
    f += testing::WindowWeight(Window, j, n) * x[j] *
         std::polar(1.0, -2 * kPi * static_cast<double>((static_cast<long long>(k) * j) % N) / N);
  return f;
}

double WeightSum(TTimeWindow Window, int n) {
  double s = 0;
  for (int j = 0; j < n; ++j) s += testing::WindowWeight(Window, j, n);
  return s;
}

// A point holding x at the start of a power-of-two signal over n / Fs
// seconds' worth of samples, padded with Padding (the reader pads with 0;
// a filter's tail leaves other values there).
void Hold(TSpectrumPoint& Point, const std::vector<float>& x, double Fs, float Padding = 0) {
  // The point picks its length N from n; reading it back gives the padded size, and the sample
  // time N / Fs keeps the sampling rate at Fs.
  const int n = static_cast<int>(x.size());
  Point.SetLength(n);
  const int N = Point.Length();
  Point.SetSampleTime(static_cast<float>(N / Fs));
  float* data = Point.TimeSignal()->Data();
  std::copy(x.begin(), x.end(), data);
  std::fill(data + n, data + N, Padding);
}

constexpr TTimeWindow kWindows[] = {wtRectangular, wtHanning,  wtHamming, wtFlatTop,
                                    wtBartlet,     wtBlackman, wtExponent};

TEST(SpectrumAnalysisRecordLength, UnitSineReadsOneWithinTheScallopingLossAtAnyLength) {
  for (int n : {1000, 1500, 3000}) {
    for (TTimeWindow window : kWindows) {
      // A tone between two lines of the record's own length, the worst case.
      const double fs = 1000, f = 123.5 * fs / n;
      std::vector<float> x(static_cast<size_t>(n));
      for (int j = 0; j < n; ++j) x[j] = static_cast<float>(std::sin(2 * kPi * f * j / fs));
      TSpectrumPoint point(nullptr);
      // Padding 7 instead of 0 makes any use of samples past n visible in the lines.
      Hold(point, x, fs, 7.0f);  // padding that must not count
      const int N = point.Length();
      TFFTAnalysis analysis(nullptr);
      analysis.SetMPoint(&point);
      analysis.SetTimeWindow(window);
      analysis.SetRecordLength(n);
      analysis.AnalyzeData();
      SCOPED_TRACE("n " + std::to_string(n) + " window " + std::to_string(window));
      // The window's response up to half a line (of its own length) off the
      // tone, relative to its response on the tone: its scalloping loss
      // (and, for the flat-top window, its ripple above 1).
      double lo = 1, hi = 1;
      // d runs over offsets of 0.01 to 0.5 line; lo and hi are the window's smallest and largest
      // response there against its response on the tone, bounding the tallest line a unit sine may
      // give.
      for (double d = 0.01; d <= 0.5; d += 0.01) {
        std::complex<double> r = 0;
        for (int j = 0; j < n; ++j)
          r += testing::WindowWeight(static_cast<TTimeWindow>(window), j, n) *
               std::polar(1.0, 2 * kPi * d * j / n);
        lo = std::min(lo, std::abs(r) / WeightSum(window, n));
        hi = std::max(hi, std::abs(r) / WeightSum(window, n));
      }
      const float* a = point.Spectrum()->Amplt();
      const float top = *std::max_element(a + 1, a + N / 2);
      EXPECT_LE(top, hi * 1.0002);
      EXPECT_GE(top, lo * 0.9998);
      EXPECT_LT(hi, 1.002);
      // Every line near the tone, against the padded record's DFT.
      const int k0 = static_cast<int>(std::lround(f * N / fs));
      for (int k = k0 - 6; k <= k0 + 6; ++k) {
        const double model = 2 * std::abs(Line(x, window, N, k)) / WeightSum(window, n);
        ASSERT_NEAR(a[k], model, 2e-5) << "line " << k;
      }
    }
  }
}

TEST(SpectrumAnalysisRecordLength, AFullRecordKeepsTheWindowsOwnCorrectionBitForBit) {
  std::mt19937 gen(7);
  std::normal_distribution<float> noise(0.3f, 1.0f);
  std::vector<float> x(2048);
  for (float& v : x) v = noise(gen);
  for (TTimeWindow window : kWindows) {
    if (window == wtExponent) continue;  // its fixed factor is not its gain
    for (bool dump : {false, true}) {
      std::vector<float> spectra[2];
      for (int pass = 0; pass < 2; ++pass) {
        TSpectrumPoint point(nullptr);
        Hold(point, x, 2048);
        TFFTAnalysis analysis(nullptr);
        analysis.SetMPoint(&point);
        analysis.SetTimeWindow(window);
        analysis.SetDCDump(dump);
        // A record length of 0 and the full 2048 must give bit-identical lines for a 2048-sample
        // signal.
        analysis.SetRecordLength(pass == 0 ? 0 : 2048);
        analysis.AnalyzeData();
        spectra[pass].assign(point.Spectrum()->Amplt(), point.Spectrum()->Amplt() + 1024);
      }
      EXPECT_EQ(spectra[0], spectra[1]) << "window " << window << " dump " << dump;
    }
  }
}

TEST(SpectrumAnalysisRecordLength, ARunAfterAnotherLengthOrWindowReadsAsAFreshOne) {
  std::mt19937 gen(3);
  std::normal_distribution<float> noise(1.0f, 1.0f);
  TSpectrumPoint point(nullptr);
  TFFTAnalysis reused(nullptr);
  reused.SetMPoint(&point);
  reused.SetDCLine(true);
  // Lengths and windows change between runs; each reused result must equal a fresh analysis's, so
  // no weights or corrections may carry over from an earlier run.
  const std::pair<int, TTimeWindow> runs[] = {{1000, wtHanning},
                                              {1500, wtHanning},
                                              {1500, wtFlatTop},
                                              {1000, wtHanning},
                                              {1024, wtExponent}};
  for (auto [n, window] : runs) {
    std::vector<float> x(static_cast<size_t>(n));
    for (float& v : x) v = noise(gen);
    Hold(point, x, 100);
    reused.SetTimeWindow(window);
    reused.SetRecordLength(n);
    reused.AnalyzeData();
    const std::vector<float> got(point.Spectrum()->Amplt(),
                                 point.Spectrum()->Amplt() + point.Spectrum()->Length());
    TFFTAnalysis fresh(nullptr);
    fresh.SetMPoint(&point);
    fresh.SetDCLine(true);
    fresh.SetTimeWindow(window);
    fresh.SetRecordLength(n);
    fresh.AnalyzeData();
    EXPECT_EQ(got, std::vector<float>(point.Spectrum()->Amplt(),
                                      point.Spectrum()->Amplt() + point.Spectrum()->Length()))
        << n << " samples, window " << window;
  }
}

TEST(SpectrumAnalysisDCLine, LineZeroIsTheWindowWeightedMeanAndNotTheNyquistTerm) {
  struct Case {
    double Mean, Nyquist;  // x = Mean + Nyquist (-1)^j
    TSpectrumType Type;
    double Expected;
  };
  const Case cases[] = {
      {1, 0, atNormal, 1}, {1, 0, atRMS, 1},        {-2, 0, atPower, 4},
      {0, 1, atNormal, 0}, {0.5, 3, atNormal, 0.5}, {-0.25, 1, atRMS, 0.25},
  };
  for (int n : {1024, 1000}) {
    for (TTimeWindow window : kWindows) {
      for (const Case& c : cases) {
        std::vector<float> x(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j)
          x[j] = static_cast<float>(c.Mean + c.Nyquist * (j % 2 ? -1 : 1));
        TSpectrumPoint point(nullptr);
        Hold(point, x, 1000);
        TFFTAnalysis analysis(nullptr);
        analysis.SetMPoint(&point);
        analysis.SetTimeWindow(window);
        analysis.SetSpectrumType(c.Type);
        analysis.SetDCLine(true);
        analysis.SetRecordLength(n);
        analysis.AnalyzeData();
        // The window-weighted mean, from the weights in double.
        std::complex<double> dc = Line(x, window, point.Length(), 0);
        // The expected DC line is the window-weighted mean |Σ w x| / Σ w; power squares it, while
        // RMS leaves it as is, so −0.25 reads 0.25.
        double expected = std::fabs(dc.real()) / WeightSum(window, n);
        if (c.Type == atPower) expected *= expected;
        EXPECT_NEAR(point.Spectrum()->Amplt()[0], expected, 1e-5 * (1 + expected))
            << "n " << n << " window " << window << " mean " << c.Mean;
        // With a Nyquist term the window lets a trace of it into the mean;
        // the rectangular window none at an even length.
        if (window == wtRectangular && n % 2 == 0) {
          // With equal weights an even count of alternating terms cancels, leaving exactly |Mean|,
          // e.g. 0.5 for 0.5 plus 3(−1)^j.
          EXPECT_NEAR(point.Spectrum()->Amplt()[0], c.Expected, 1e-6);
        }
      }
    }
  }
  // Without the setting line 0 keeps the mean folded with the Nyquist term.
  TSpectrumPoint point(nullptr);
  Hold(point, std::vector<float>(1024, 1.0f), 1024);
  TFFTAnalysis analysis(nullptr);
  analysis.SetMPoint(&point);
  analysis.AnalyzeData();
  // Without DCLine, 1024 ones read 2/1024 · √(1024² + 0²) = 2, twice the mean.
  EXPECT_FLOAT_EQ(point.Spectrum()->Amplt()[0], 2);
}

TEST(SpectrumAnalysisPhase, FourQuadrantPhaseIsTheAngleOfTheLine) {
  std::mt19937 gen(11);
  std::normal_distribution<float> noise(0, 1);
  const int n = 256;
  const std::vector<std::vector<float>> signals = [&] {
    std::vector<std::vector<float>> s(3, std::vector<float>(n));
    for (int j = 0; j < n; ++j) {
      s[0][j] = static_cast<float>(std::cos(2 * kPi * 10 * j / n) - std::sin(2 * kPi * 20 * j / n));
      s[1][j] = static_cast<float>(-std::cos(2 * kPi * 30 * j / n + 2.5) - 0.75);
      s[2][j] = noise(gen);
    }
    return s;
  }();
  for (const auto& x : signals) {
    for (TTimeWindow window : {wtRectangular, wtHanning}) {
      TSpectrumPoint point(nullptr);
      Hold(point, x, n);
      TFFTAnalysis analysis(nullptr);
      analysis.SetMPoint(&point);
      analysis.SetTimeWindow(window);
      analysis.SetFourQuadrantPhase(true);
      analysis.AnalyzeData();
      for (int k = 0; k < n / 2; ++k) {
        const std::complex<double> f = Line(x, window, n, k);
        if (std::abs(f) < 1e-3 * n) continue;  // no phase worth the name
        // The phase is read in degrees, so the model's angle is converted from radians before the
        // difference.
        double d = point.Spectrum()->Phase()[k] - std::arg(f) * 180 / kPi;
        d -= 360 * std::round(d / 360);  // -180 and 180 are one angle
        ASSERT_NEAR(d, 0, 1e-3) << "line " << k << " window " << window;
      }
    }
  }
}

TEST(SpectrumAnalysisSettings, NewSettingsAreStoredOnlyWhenOn) {
  TFFTAnalysis a(nullptr);
  EXPECT_EQ(a.RecordLength(), 0);
  EXPECT_FALSE(a.DCLine());
  EXPECT_FALSE(a.FourQuadrantPhase());
  // A negative record length clamps to 0.
  a.SetRecordLength(-5);
  EXPECT_EQ(a.RecordLength(), 0);
  for (const TPropInfo* p : TFFTAnalysis::StaticClassInfo().Properties()) {
    // Both settings default to off and are stored only once on; each pass turns both on and back
    // off, so the next property is checked from defaults again.
    if (p->Name != "DCLine" && p->Name != "FourQuadrantPhase") continue;
    EXPECT_FALSE(p->IsStored(a)) << p->Name;
    a.SetDCLine(true);
    a.SetFourQuadrantPhase(true);
    EXPECT_TRUE(p->IsStored(a)) << p->Name;
    a.SetDCLine(false);
    a.SetFourQuadrantPhase(false);
  }
}

}  // namespace
}  // namespace vandrel
