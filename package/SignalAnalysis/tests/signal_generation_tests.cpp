/*
 * Tests the signal generator against references computed independently in the test. The generator
 * writes into the time signal of a linked measuring point. The fixture keeps one point and one
 * generator: Time sizes and times the point and links it, and Run processes one block and copies
 * the samples out. Most checks compare results to the bit, covering the sine formula, the chirp
 * closed form, the noise engine with fixed seeds, and zero-crossing and DFT counts for the
 * waveform shapes. Further tests cover the real-time sample counter, the ParameterError and Dirty
 * flags, dropping the link when the point is deleted, and a form-text round trip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vandrel/SignalAnalysis.h"
#include "vandrel/platform/ClassRegistry.h"
#include "vandrel/platform/FormStorage.h"

namespace vandrel {
namespace {

constexpr double kPi = 3.14159265358979323846;

// There is no bounds check, so n must not exceed the samples the time signal holds. Returning a
// copy means later blocks, which overwrite the same storage, cannot change a result already taken.
std::vector<float> Samples(const TMeasuringPoint& point, int n) {
  const float* data = point.TimeSignal()->Data();
  return std::vector<float>(data, data + n);
}

// Bit patterns, so that signed zeros and NaNs compare exactly.
std::vector<uint32_t> Bits(const std::vector<float>& v) {
  std::vector<uint32_t> out(v.size());
  // Copying the object representation with memcpy is the defined way to read a float's bits as an
  // integer; it assumes a 32-bit float, as the uint32_t sizing does.
  std::memcpy(out.data(), v.data(), v.size() * sizeof(float));
  return out;
}

// The sine argument written out as the formula reads, nothing hoisted.
double Theta(double F, float P, float T, int64_t k, int32_t N, float FDV) {
  // Worked example: F 1, T 1, N 1024, FDV 1, P 0 and k 256 give pi * 2 * 256 / 1024 = pi / 2, a
  // quarter period. P is in degrees, so P / 180 adds half-turns before the multiplication by pi.
  return kPi * (2.0 * F * T * static_cast<double>(k) / (static_cast<double>(N) * FDV) + P / 180.0);
}

// Every test gets a fresh point and generator, so no Dirty flag or counter carries over from
// another test.
class SignalGenerationTest : public ::testing::Test {
 protected:
  // Length goes before SampleTime because, as the unusable-point test shows, storage follows a
  // length change only on a timing update. SetMPoint is called again each time, which also raises
  // Dirty.
  void Time(int32_t n, float t) {
    point.SetLength(n);
    point.SetSampleTime(t);
    gen.SetMPoint(&point);
  }
  // Exactly one ProcessData per call, so in real-time mode each Run advances the counter by one
  // block.
  std::vector<float> Run(int n) {
    gen.ProcessData();
    return Samples(point, n);
  }

  TSpectrumPoint point;
  TSignalGeneration gen;
};

TEST_F(SignalGenerationTest, DefaultsAndSetters) {
  EXPECT_EQ(gen.SignalType(), stSine);
  EXPECT_EQ(gen.SA1(), 1.0f);
  EXPECT_EQ(gen.SF1(), 1.0f);
  EXPECT_EQ(gen.FDV(), 1.0f);
  for (float v : {gen.SA2(), gen.SA3(), gen.SF2(), gen.SF3(), gen.SP1(), gen.SP2(), gen.SP3(),
                  gen.DC1(), gen.DC2(), gen.DC3()})
    EXPECT_EQ(v, 0.0f);
  EXPECT_FALSE(gen.RealTime() || gen.AdjustPhase() || gen.Harmonic() || gen.ParameterError());
  EXPECT_EQ(gen.Counter(), 0);
  EXPECT_EQ(gen.MPoint(), nullptr);
  EXPECT_TRUE(gen.Active());
  EXPECT_FALSE(gen.Dirty());

  // Every setter stores and raises Dirty.
  using G = TSignalGeneration;
  // Each setter is paired with a check that reads its value back. Applying each pair to a fresh
  // generator makes sure Dirty can come only from that one setter.
  const std::vector<std::pair<std::function<void(G&)>, std::function<bool(const G&)>>> setters = {
      {[](G& g) { g.SetRealTime(true); }, [](const G& g) { return g.RealTime(); }},
      {[](G& g) { g.SetAdjustPhase(true); }, [](const G& g) { return g.AdjustPhase(); }},
      {[](G& g) { g.SetHarmonic(true); }, [](const G& g) { return g.Harmonic(); }},
      {[](G& g) { g.SetFDV(3); }, [](const G& g) { return g.FDV() == 3; }},
      {[](G& g) { g.SetSF1(2); }, [](const G& g) { return g.SF1() == 2; }},
      {[](G& g) { g.SetSF2(3); }, [](const G& g) { return g.SF2() == 3; }},
      {[](G& g) { g.SetSF3(4); }, [](const G& g) { return g.SF3() == 4; }},
      {[](G& g) { g.SetSP1(5); }, [](const G& g) { return g.SP1() == 5; }},
      {[](G& g) { g.SetSP2(6); }, [](const G& g) { return g.SP2() == 6; }},
      {[](G& g) { g.SetSP3(7); }, [](const G& g) { return g.SP3() == 7; }},
      {[](G& g) { g.SetSA1(8); }, [](const G& g) { return g.SA1() == 8; }},
      {[](G& g) { g.SetSA2(9); }, [](const G& g) { return g.SA2() == 9; }},
      {[](G& g) { g.SetSA3(10); }, [](const G& g) { return g.SA3() == 10; }},
      {[](G& g) { g.SetDC1(11); }, [](const G& g) { return g.DC1() == 11; }},
      {[](G& g) { g.SetDC2(12); }, [](const G& g) { return g.DC2() == 12; }},
      {[](G& g) { g.SetDC3(13); }, [](const G& g) { return g.DC3() == 13; }},
      {[](G& g) { g.SetSignalType(stChirp); },
       [](const G& g) { return g.SignalType() == stChirp; }},
      {[this](G& g) { g.SetMPoint(&point); }, [this](const G& g) { return g.MPoint() == &point; }},
  };
  for (size_t i = 0; i < setters.size(); ++i) {
    G g;
    setters[i].first(g);
    EXPECT_TRUE(setters[i].second(g)) << "setter " << i;
    EXPECT_TRUE(g.Dirty()) << "setter " << i;
  }
  G g;
  // Theta divides by N * FDV, so a stored zero would divide by zero; on a fresh generator the
  // value reads back as 1.
  g.SetFDV(0);
  EXPECT_EQ(g.FDV(), 1.0f);
}

// With the defaults SA1 1, SF1 1 and FDV 1, and T 1, N 1024, Theta reduces to 2 pi i / 1024:
// exactly one period over the block.
TEST_F(SignalGenerationTest, DefaultIsOneUnitSinePeriodPerBlock) {
  Time(1024, 1);
  gen.SetSA1(1);  // Dirty: the block clears it
  const auto x = Run(1024);
  for (int i = 0; i < 1024; ++i)
    ASSERT_EQ(x[i], static_cast<float>(std::sin(2 * kPi * i / 1024))) << i;
  EXPECT_FALSE(gen.ParameterError());
  EXPECT_FALSE(gen.Dirty());

  // Doubling FDV doubles the denominator: 2 * 1 * 1 * i / (1024 * 2) = i / 1024, so the argument
  // is pi i / 1024.
  gen.SetFDV(2);  // half a period
  const auto h = Run(1024);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(h[i], static_cast<float>(std::sin(kPi * i / 1024))) << i;
}

// 2048 samples over span 2 and 1024 samples over span 1 give the same step per sample, 2 F k /
// 1024. So two real-time blocks, the second starting at k 1024, must reproduce the two halves of
// the long block bit for bit.
TEST_F(SignalGenerationTest, RealTimeBlocksContinueTheWaveform) {
  gen.SetSA2(0.5f);
  gen.SetSF2(7);
  gen.SetSP2(30);
  gen.SetDC1(0.25f);
  Time(2048, 2);
  const auto whole = Run(2048);

  gen.SetRealTime(true);
  Time(1024, 1);
  const auto first = Run(1024);
  EXPECT_EQ(gen.Counter(), 1024);
  const auto second = Run(1024);
  EXPECT_EQ(gen.Counter(), 2048);
  EXPECT_EQ(Bits(first), Bits(std::vector<float>(whole.begin(), whole.begin() + 1024)));
  EXPECT_EQ(Bits(second), Bits(std::vector<float>(whole.begin() + 1024, whole.end())));

  // Setting RealTime to true while it is already true still zeroes the counter.
  gen.SetRealTime(true);  // restarts the count
  EXPECT_EQ(gen.Counter(), 0);
  // With RealTime off every block starts at k 0, so repeated blocks are identical and the counter
  // stays at 0.
  gen.SetRealTime(false);
  EXPECT_EQ(Bits(Run(1024)), Bits(first));
  EXPECT_EQ(Bits(Run(1024)), Bits(first));
  EXPECT_EQ(gen.Counter(), 0);
}

TEST_F(SignalGenerationTest, CounterRestartsAfterTwoBillion) {
  // Blocks that write nothing advance the count cheaply.
  const int32_t n = 1 << 21;
  Time(n, 1);
  gen.SetSignalType(stRandomNoise);
  gen.SetDC1(1);
  gen.SetDC2(1);
  gen.SetRealTime(true);
  // 953 blocks reach 953 * 2097152 = 1998585856. A 954th block would end at 2000683008, so the
  // next block is the one that crosses the limit.
  for (int b = 0; b < 953; ++b) gen.ProcessData();
  const int64_t c = gen.Counter();
  ASSERT_EQ(c, 953LL * n);
  gen.SetSignalType(stSine);
  gen.SetDC1(0);
  gen.SetDC2(0);
  const auto x = Run(n);
  // The crossing block itself still uses k from c + i. Only afterwards does the counter go to 0
  // instead of c + n.
  for (int i : {0, 1, n / 2, n - 1})
    EXPECT_EQ(x[i], static_cast<float>(std::sin(Theta(1, 0, 1, c + i, n, 1)))) << i;
  EXPECT_EQ(gen.Counter(), 0) << "1998585856 + 2097152 exceeds 2000000000";
}

TEST_F(SignalGenerationTest, DeltaSquareTriangle) {
  Time(1024, 1);
  gen.SetSignalType(stDelta);
  gen.SetDC1(0.5f);
  auto x = Run(1024);
  // The spike sits at n / 2 with height SA1 * n / 2 plus the offset: 1 * 512 + 0.5 = 512.5. Every
  // other sample carries only DC1.
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(x[i], i == 512 ? 512.5f : 0.5f) << i;

  Time(8, 1);
  gen.SetSA1(2);
  gen.SetSignalType(stSquare);
  // Square: SA1 plus DC1 in the first half and minus SA1 plus DC1 in the second, 2 + 0.5 and -2 +
  // 0.5.
  EXPECT_EQ(Run(8), (std::vector<float>{2.5f, 2.5f, 2.5f, 2.5f, -1.5f, -1.5f, -1.5f, -1.5f}));
  gen.SetSignalType(stTriangle);  // no offset
  // DC1 is still 0.5 here, yet the triangle peaks at plus and minus SA1 = 2 at samples 2 and 6.
  EXPECT_EQ(Run(8), (std::vector<float>{0, 1, 2, 1, 0, -1, -2, -1}));

  // A negative phase leaves the samples with a negative remainder as they were.
  gen.SetSP1(-90);
  float* data = point.TimeSignal()->Data();
  std::fill(data, data + 8, 7.0f);
  // The 7.0 fill marks the samples that are written: -90 degrees shifts by a quarter of 8 samples,
  // so samples 0 and 1 keep 7 and the triangle starts at sample 2.
  EXPECT_EQ(Run(8), (std::vector<float>{7, 7, 0, 1, 2, 1, 0, -1}));
  EXPECT_FALSE(gen.ParameterError());
}

// Sign changes from one sample to the next; zero samples are skipped.
int ZeroCrossings(const std::vector<float>& x) {
  int count = 0;
  // The starting sign comes from x[0], which counts a zero as positive. x must not be empty. Zero
  // samples neither count nor update the sign.
  bool positive = x[0] >= 0;
  for (float v : x) {
    if (v == 0) continue;
    if ((v > 0) != positive) ++count;
    positive = v > 0;
  }
  return count;
}

// The line of the largest magnitude of a double-precision DFT, DC left out.
int DominantLine(const std::vector<float>& x) {
  const size_t n = x.size();
  int best = 0;
  double bestMagnitude = -1;
  // The loop stops at n / 2 because the upper lines of a real signal mirror the lower ones.
  // Starting at 1 leaves out DC.
  for (size_t k = 1; k <= n / 2; ++k) {
    double re = 0, im = 0;
    for (size_t j = 0; j < n; ++j) {
      // Reducing k * j modulo n keeps the angle within one turn, so cos and sin stay accurate for
      // large k * j.
      const double w = 2 * kPi * static_cast<double>((k * j) % n) / static_cast<double>(n);
      re += x[j] * std::cos(w);
      im -= x[j] * std::sin(w);
    }
    // The strict comparison keeps the lower line on a tie.
    if (std::hypot(re, im) > bestMagnitude) {
      bestMagnitude = std::hypot(re, im);
      best = static_cast<int>(k);
    }
  }
  return best;
}

TEST_F(SignalGenerationTest, TriangleSquareAndChirpRunAtTheirFrequencyForAnySpan) {
  // SF1 cycles per unit of SampleTime whatever the span: F * T periods per
  // block, 2 F T zero crossings and the DFT's strongest line at F T. The
  // chirp sweeps from SF1 to SF2 within the block, (SF1 + SF2) T / 2 cycles.
  struct Case {
    TSignalType type;
    float span, f1, f2;
  };
  const Case cases[] = {
      {stTriangle, 2, 5, 0},   {stTriangle, 0.5f, 12, 0}, {stTriangle, 1, 7, 0},
      {stSquare, 2, 5, 0},     {stSquare, 0.5f, 12, 0},   {stSquare, 1, 7, 0},
      {stSquare, 4, 1.25f, 0}, {stChirp, 2, 5, 15},       {stChirp, 0.5f, 20, 60},
      {stChirp, 1, 10, 30},
  };
  const int32_t n = 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", span " << c.span << ", " << c.f1);
    Time(n, c.span);
    gen.SetSignalType(c.type);
    gen.SetSA1(1);
    gen.SetSF1(c.f1);
    gen.SetSF2(c.f2);
    const auto x = Run(n);
    ASSERT_FALSE(gen.ParameterError());
    if (c.type == stChirp) {
      const double cycles = (static_cast<double>(c.f1) + c.f2) * c.span / 2;
      // The tolerance of one allows for a crossing landing on a block edge or on a zero sample.
      EXPECT_NEAR(ZeroCrossings(x), 2 * cycles, 1.0);
      // The closed form: phase 2 pi (f1 t + (f2 - f1) t^2 / (2 T)).
      for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * c.span / n;
        // The derivative of this phase over 2 pi is f1 + (f2 - f1) t / T, so the frequency sweeps
        // linearly from f1 at t 0 to f2 at t T.
        const double phase = 2 * kPi * (c.f1 * t + (c.f2 - c.f1) * t * t / (2.0 * c.span));
        ASSERT_NEAR(x[i], std::sin(phase), 2e-4) << "sample " << i;
      }
    } else {
      const double periods = static_cast<double>(c.f1) * c.span;
      EXPECT_NEAR(ZeroCrossings(x), 2 * periods, 1.0);
      EXPECT_EQ(DominantLine(x), static_cast<int>(std::lround(periods)));
    }
  }
}

TEST_F(SignalGenerationTest, ImpulsAgainstDirectEvaluation) {
  const int32_t n = 512;
  Time(n, 2);
  gen.SetSignalType(stImpuls);
  gen.SetSA2(0.5f);
  gen.SetSA3(0.25f);
  gen.SetSP3(45);
  gen.SetSF3(3);
  gen.SetDC2(1);
  gen.SetRealTime(true);
  for (int block = 0; block < 2; ++block) {
    const int64_t c = gen.Counter();
    const auto x = Run(n);
    // The zero SF2 is written back into the property, so the replacement value can be read after
    // the block.
    EXPECT_EQ(gen.SF2(), 1.0f) << "a zero frequency becomes 1";
    EXPECT_EQ(x[0], 0.0f) << "sample 0 carries no offset";
    const float sa[3] = {1, 0.5f, 0.25f}, sf[3] = {1, 1, 3}, sp[3] = {0, 0, 45};
    for (int i = 1; i < n; ++i) {
      double v = 0;
      for (int j = 1; j <= 3; ++j) {
        // u is 2 * SF * T * k / N with T 2. Component j takes j times u in the sine but divides by
        // pi u alone. With DC1 0 and DC2 1, the offset on samples 1 to n - 1 is 1.
        const double u = 2.0 * sf[j - 1] * 2.0f * (c + i) / (n * 1.0);
        v += sa[j - 1] * std::sin(kPi * (j * u + sp[j - 1] / 180.0)) / (kPi * u);
      }
      ASSERT_EQ(x[i], static_cast<float>(v + 1.0)) << "block " << block << " sample " << i;
    }
  }
}

TEST_F(SignalGenerationTest, ChirpAndMultiplyAgainstDirectEvaluation) {
  // Lengths 1 and 3 exercise blocks too short for any sweep, and 1027 exercises a length that is
  // not a power of two.
  for (int32_t n : {1, 3, 256, 1000, 1027}) {
    TTimePoint tp;
    tp.SetLength(n);
    tp.SetSampleTime(0.75f);
    gen.SetMPoint(&tp);
    gen.SetSignalType(stChirp);
    gen.SetSA1(1.5f);
    gen.SetDC1(-0.125f);
    const float T = 0.75f;
    std::vector<float> x;
    // The second sweep runs at arguments of about 1e10.
    for (auto [f1, f2] : {std::pair{3.0f, 40.0f}, std::pair{3.1e9f, 7.3e9f}}) {
      gen.SetSF1(f1);
      gen.SetSF2(f2);
      gen.ProcessData();
      // a and b are rounded to single precision here. The exact match below therefore requires the
      // generator to use the same singles and then evaluate (a / 2 * i + b) * i in double.
      const float a = static_cast<float>(2 * kPi * (static_cast<double>(f2) - f1) * T / n / n);
      const float b = static_cast<float>(2 * kPi * f1 * T / n);
      x = Samples(tp, n);
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(x[i], static_cast<float>(1.5 * std::sin((a / 2.0 * i + b) * i) - 0.125))
            << n << " " << i;
    }

    // Product of two sines, and the two one-sine forms.
    gen.SetSignalType(stMultiply);
    // SP1 10 and SP2 -20 carry into the Theta calls of the reference below. DC1 is set on every
    // pass but appears nowhere in the expected value.
    gen.SetSP1(10);
    gen.SetSA2(0.5f);
    gen.SetSF2(17);
    gen.SetSP2(-20);
    struct Form {
      float sa1, sf1, sa2, sf2;
    };
    for (Form f : {Form{1.5f, 3, 0.5f, 17}, Form{1.5f, 3, 0, 17}, Form{1.5f, 3, 0.5f, 0},
                   Form{0, 3, 0.5f, 17}}) {
      gen.SetSA1(f.sa1);
      gen.SetSF1(f.sf1);
      gen.SetSA2(f.sa2);
      gen.SetSF2(f.sf2);
      gen.SetDC1(1);  // keeps SA1 = 0 runnable; multiply ignores it
      gen.ProcessData();
      x = Samples(tp, n);
      for (int i = 0; i < n; ++i) {
        const double s1 = std::sin(Theta(f.sf1, 10, T, i, n, 1));
        const double s2 = std::sin(Theta(f.sf2, -20, T, i, n, 1));
        double v;
        // The reference treats a component as silent when its amplitude or its frequency is 0.
        // Only the other sine, scaled by its amplitude, then remains; otherwise the value is the
        // product of the scaled sines plus both scaled sines.
        if (f.sa2 == 0 || f.sf2 == 0)
          v = f.sa1 * s1;
        else if (f.sa1 == 0 || f.sf1 == 0)
          v = f.sa2 * s2;
        else
          v = static_cast<double>(f.sa1) * f.sa2 * s1 * s2 + f.sa1 * s1 + f.sa2 * s2;
        ASSERT_EQ(x[i], static_cast<float>(v)) << n << " " << i;
      }
    }
    EXPECT_FALSE(gen.ParameterError());
    // The link is cleared before tp, a loop-local, goes out of scope. SA1, SF1 and DC1 return to
    // their values from before this length's passes.
    gen.SetMPoint(nullptr);
    gen.SetSF1(1);
    gen.SetSA1(1);
    gen.SetDC1(0);
  }
}

// The sine path prepares its arguments in passes and skips the sines of
// silent components; the result must be that of the formula, sample by
// sample, to the bit, whatever the length and the counter.
TEST_F(SignalGenerationTest, SinePathMatchesThePlainLoopBitForBit) {
  struct Setting {
    float sa[3], sf[3], sp[3], dc[3], fdv;
    bool harmonic;
  };
  // In the second setting Harmonic replaces the zero SF2 and SF3 with 2 * SF1 and 3 * SF1, as f2
  // and f3 compute below.
  const std::vector<Setting> settings = {
      {{1.25f, 0.5f, -0.75f}, {3, 11.5f, 0.3f}, {10, -45, 200}, {0.1f, 0.2f, -0.3f}, 1, false},
      {{2, 0.25f, 0.125f}, {5, 0, 0}, {0, 90, 30}, {0, 0, 0}, 3, true},
      // Arguments so large that any change in their rounding shows in the
      // singles.
      {{1, 0.5f, 0.25f}, {3.3e11f, 7.7e10f, 1.1e12f}, {10, 20, 30}, {0, 0, 0}, 1.7f, false},
      // Silent components, of either sign: their sines matter only for the
      // sign of a zero sum, which survives only an offset of -0.
      {{1, 0, -0.0f}, {4, 2, 3}, {0, 180, -90}, {0, 0, 0}, 1, false},
      {{-1, -0.0f, 0}, {2, 2, 1}, {0, 0, 0}, {-0.0f, -0.0f, -0.0f}, 2, false},
  };
  for (const Setting& s : settings) {
    // The lengths include 1, odd sizes, values on either side of 256 and one above 4096, so each
    // way a block can end is met.
    for (int32_t n : {1, 2, 7, 255, 256, 257, 1000, 4099}) {
      TTimePoint tp;
      tp.SetLength(n);
      tp.SetSampleTime(1.3f);
      TSignalGeneration g;
      g.SetMPoint(&tp);
      g.SetSA1(s.sa[0]), g.SetSA2(s.sa[1]), g.SetSA3(s.sa[2]);
      g.SetSF1(s.sf[0]), g.SetSF2(s.sf[1]), g.SetSF3(s.sf[2]);
      g.SetSP1(s.sp[0]), g.SetSP2(s.sp[1]), g.SetSP3(s.sp[2]);
      g.SetDC1(s.dc[0]), g.SetDC2(s.dc[1]), g.SetDC3(s.dc[2]);
      g.SetFDV(s.fdv);
      g.SetHarmonic(s.harmonic);
      g.SetRealTime(true);
      // Two blocks, so the second starts from a nonzero counter.
      for (int block = 0; block < 2; ++block) {
        const int64_t c = g.Counter();
        g.ProcessData();
        ASSERT_FALSE(g.ParameterError());
        const double f2 = s.harmonic ? 2.0 * s.sf[0] : s.sf[1];
        const double f3 = s.harmonic ? 3.0 * s.sf[0] : s.sf[2];
        // The three offsets are summed in double and added before the single rounding to float, as
        // the formula reads.
        const double dc = static_cast<double>(s.dc[0]) + s.dc[1] + s.dc[2];
        std::vector<float> expect(n);
        for (int i = 0; i < n; ++i) {
          const int64_t k = c + i;
          expect[i] =
              static_cast<float>(s.sa[0] * std::sin(Theta(s.sf[0], s.sp[0], 1.3f, k, n, s.fdv)) +
                                 s.sa[1] * std::sin(Theta(f2, s.sp[1], 1.3f, k, n, s.fdv)) +
                                 s.sa[2] * std::sin(Theta(f3, s.sp[2], 1.3f, k, n, s.fdv)) + dc);
        }
        ASSERT_EQ(Bits(Samples(tp, n)), Bits(expect)) << "n " << n << " block " << block;
      }
    }
  }
}

TEST_F(SignalGenerationTest, NoiseComesFromTheEngineWithSeedZero) {
  const int32_t n = 1024;
  Time(n, 1);
  gen.SetSignalType(stRandomNoise);
  gen.SetDC1(-5);
  gen.SetDC2(15);
  const auto x = Run(n);
  std::vector<float> expect(n);
  UniformRandState uni;
  // Seed 0 and DC1 -5, DC2 15 scaled by a tenth give the engine bounds used here. The generator
  // must produce the same bits.
  kvxsRandUniInit(0.0f, -0.5f, 1.5f, &uni);
  kvxsbRandUni(&uni, expect.data(), n);
  EXPECT_EQ(Bits(x), Bits(expect));
  EXPECT_EQ(Bits(Run(n)), Bits(expect)) << "every block starts the sequence again";

  gen.SetSignalType(stGaussNoise);
  gen.SetDC1(3);
  gen.SetDC2(2);
  GaussRandState gauss;
  // Same pattern for Gaussian noise: DC1 3 and DC2 2 appear here as 0.3 and 0.2.
  kvxsRandGausInit(0.0f, 0.3f, 0.2f, &gauss);
  kvxsbRandGaus(&gauss, expect.data(), n);
  EXPECT_EQ(Bits(Run(n)), Bits(expect));
  EXPECT_EQ(Bits(Run(n)), Bits(expect));
  EXPECT_FALSE(gen.ParameterError());
}

TEST_F(SignalGenerationTest, NoiseBoundsThatGiveNoNoise) {
  const int32_t n = 64;
  Time(n, 1);
  float* data = point.TimeSignal()->Data();
  // The fill of 3.0 shows that the block writes nothing when the noise parameters give no range.
  std::fill(data, data + n, 3.0f);
  gen.SetSignalType(stRandomNoise);
  gen.SetDC1(2);
  gen.SetDC2(2);
  EXPECT_EQ(Run(n), std::vector<float>(n, 3.0f));
  EXPECT_FALSE(gen.ParameterError()) << "the block itself succeeds";
  gen.Initialize();
  EXPECT_TRUE(gen.ParameterError()) << "only Initialize reports the bounds";

  gen.SetSignalType(stGaussNoise);
  // A negative DC2 is the Gaussian case that generates nothing.
  gen.SetDC2(-1);
  EXPECT_EQ(Run(n), std::vector<float>(n, 3.0f));
  EXPECT_FALSE(gen.ParameterError());
  gen.Initialize();
  EXPECT_TRUE(gen.ParameterError());

  // SA1 and DC1 both 0: the block fails before anything is written.
  gen.SetDC2(1);
  gen.SetSA1(0);
  gen.SetDC1(0);
  EXPECT_EQ(Run(n), std::vector<float>(n, 3.0f));
  EXPECT_TRUE(gen.ParameterError());
  // A failed block leaves Dirty raised, so the next successful block is the one that clears it.
  EXPECT_TRUE(gen.Dirty());
  gen.SetSA1(1);
  gen.SetSF1(0);
  Run(n);
  EXPECT_TRUE(gen.ParameterError()) << "SF1 and DC1 both 0 fail as well";
}

TEST_F(SignalGenerationTest, AdjustPhaseAddsToTheMiddleSampleEvenOfNoise) {
  Time(1024, 1);
  const auto plain = Run(1024);
  gen.SetAdjustPhase(true);
  const auto adjusted = Run(1024);
  for (int i = 0; i < 1024; ++i)
    ASSERT_EQ(adjusted[i], i == 512 ? static_cast<float>(plain[i] + 0.001) : plain[i]) << i;

  gen.SetSignalType(stGaussNoise);
  gen.SetDC2(1);
  gen.SetAdjustPhase(false);
  const auto noise = Run(1024);
  gen.SetAdjustPhase(true);
  EXPECT_EQ(Run(1024)[512], static_cast<float>(noise[512] + 0.001));

  // Also after a failed block, on what the signal holds.
  gen.SetSA1(0);
  gen.SetDC1(0);
  const float before = point.TimeSignal()->Data()[512];
  Run(1024);
  EXPECT_TRUE(gen.ParameterError());
  // Unlike the unusable-point case below, a parameter failure still applies the adjustment to
  // whatever the sample already held.
  EXPECT_EQ(point.TimeSignal()->Data()[512], static_cast<float>(before + 0.001));
}

TEST_F(SignalGenerationTest, UnusablePointsFailWithoutTouchingAnything) {
  gen.ProcessData();  // no point
  EXPECT_TRUE(gen.ParameterError());
  EXPECT_TRUE(gen.Dirty());

  // A point whose SampleTime went to 0: the counter and the samples stay.
  Time(256, 1);
  gen.SetRealTime(true);
  const auto x = Run(256);
  ASSERT_EQ(gen.Counter(), 256);
  point.SetSampleTime(0);
  gen.SetAdjustPhase(true);
  // AdjustPhase is on here, but the bit comparison below shows that even sample 128 is untouched
  // when SampleTime is 0.
  Run(256);
  EXPECT_TRUE(gen.ParameterError());
  EXPECT_TRUE(gen.Dirty());
  EXPECT_EQ(gen.Counter(), 256);
  EXPECT_EQ(Bits(Samples(point, 256)), Bits(x));

  // Lengths the time signal has no storage for.
  TTimePoint never;  // Length set, never timed: no storage at all
  // SampleTime -1 is the timing update that never gives storage. It is also what leaves shorter
  // stuck at 16 samples and negative's length unused.
  never.SetLength(100);
  never.SetSampleTime(-1);
  TTimePoint shorter;  // Length grown without a timing update
  shorter.SetLength(16);
  shorter.SetSampleTime(1);
  shorter.SetSampleTime(-1);
  shorter.SetLength(1 << 20);
  TTimePoint negative;
  negative.SetLength(16);
  negative.SetSampleTime(1);
  negative.SetLength(-16);
  for (TTimePoint* p : {&never, &shorter, &negative}) {
    for (TSignalType type : {stSine, stDelta, stGaussNoise}) {
      TSignalGeneration g;
      g.SetMPoint(p);
      g.SetSignalType(type);
      g.SetDC2(1);
      g.SetAdjustPhase(true);
      g.ProcessData();
      EXPECT_TRUE(g.ParameterError());
    }
  }
  // None of the nine failed blocks touched shorter's 16 stored samples, not even through
  // AdjustPhase.
  EXPECT_EQ(Bits(Samples(shorter, 16)), Bits(std::vector<float>(16, 0.0f)));

  // Inactive generator or point: nothing happens.
  point.SetSampleTime(1);
  TSignalGeneration g;
  g.SetMPoint(&point);
  // An inactive generator or point is not an error. Dirty stays raised because no block ran to
  // clear it.
  g.SetActive(false);
  g.SetSignalType(stDelta);
  g.ProcessData();
  EXPECT_FALSE(g.ParameterError());
  EXPECT_EQ(Bits(Samples(point, 256)), Bits(x));
  g.SetActive(true);
  point.SetActive(false);
  g.ProcessData();
  EXPECT_FALSE(g.ParameterError());
  EXPECT_TRUE(g.Dirty());
  EXPECT_EQ(Bits(Samples(point, 256)), Bits(x));
}

TEST_F(SignalGenerationTest, ValuesWithoutASingleFailTheBlock) {
  Time(64, 1);
  // Two in-phase sines of 3e38 overflow a single where they peak.
  gen.SetSA1(3e38f);
  // Each sine peaks at 3e38, so their sum near 6e38 lies beyond the float maximum of about 3.4e38.
  gen.SetSA2(3e38f);
  gen.SetSF2(1);
  auto x = Run(64);
  EXPECT_TRUE(gen.ParameterError());
  EXPECT_EQ(x[0], 0.0f);
  EXPECT_EQ(x[1], static_cast<float>(2.0 * 3e38f * std::sin(2 * kPi / 64)))
      << "written before the peak";
  for (float v : x) EXPECT_FALSE(std::isinf(v)) << "nothing out of range is stored";

  // A phase with more turns than 64 bits count.
  gen.SetSA2(0);
  gen.SetSA1(1);
  // The phase reaches about 1e30 turns over the block, far more than the roughly 1.8e19 a 64-bit
  // count holds.
  gen.SetSF1(1e30f);
  gen.SetSignalType(stTriangle);
  Run(64);
  EXPECT_TRUE(gen.ParameterError());

  // A huge spike on a delta is computed in double and fails only as a single.
  gen.SetSF1(1);
  gen.SetSignalType(stDelta);
  // The spike is SA1 * n / 2 = 32 * 3e38 = 9.6e39, too large for a single. 32 * 1e37 = 3.2e38
  // still fits.
  gen.SetSA1(3e38f);
  Run(64);
  EXPECT_TRUE(gen.ParameterError()) << "32 * 3e38 fits no single";
  gen.SetSA1(1e37f);
  x = Run(64);
  EXPECT_FALSE(gen.ParameterError());
  EXPECT_EQ(x[32], 32 * 1e37f);

  // An ordinal outside the enumeration names no signal.
  gen.SetSignalType(static_cast<TSignalType>(42));
  Run(64);
  EXPECT_TRUE(gen.ParameterError());
}

TEST_F(SignalGenerationTest, ThePointLinkIsDroppedWhenThePointGoes) {
  auto* p = new TSpectrumPoint(nullptr);
  p->SetLength(16);
  p->SetSampleTime(1);
  gen.SetMPoint(p);
  gen.ProcessData();
  EXPECT_FALSE(gen.ParameterError());
  // Deleting the point clears the generator's link, so the next block fails for lack of a point
  // and does not touch freed memory.
  delete p;
  EXPECT_EQ(gen.MPoint(), nullptr);
  gen.ProcessData();
  EXPECT_TRUE(gen.ParameterError());

  // A point replaced by another no longer reports to the generator.
  auto* q = new TSpectrumPoint(nullptr);
  gen.SetMPoint(q);
  gen.SetMPoint(&point);
  // Once relinked, the generator no longer hears from q, so deleting q leaves the link to point in
  // place.
  delete q;
  EXPECT_EQ(gen.MPoint(), &point);
}

TEST(SignalForm, SettingsAndPointReferenceRoundTrip) {
  // StringToComponent creates objects by class name, so all three classes must be registered
  // before the text is read back.
  RegisterClass(TComponent::StaticClassInfo());
  RegisterClass(TSpectrumPoint::StaticClassInfo());
  RegisterClass(TSignal::StaticClassInfo());
  std::string text;
  {
    // The block confines the first form to the writing step, so the read-back builds every object
    // anew from the text.
    TComponent form(nullptr);
    form.SetName("Form1");
    auto* signal = new TSignal(&form);
    signal->SetName("Signal1");
    auto* point = new TSpectrumPoint(&form);
    point->SetName("Point1");
    point->SetLength(256);
    point->SetSampleTime(2);
    signal->SetMPoint(point);
    signal->SetRealTime(true);
    signal->SetFDV(4);
    signal->SetSF1(2.5f);
    signal->SetSP3(-30);
    signal->SetDC2(0.75f);
    signal->SetSignalType(stGaussNoise);
    signal->SetHarmonic(true);
    text = ComponentToString(form);
  }
  // Published in this order, each always stored; ParameterError never.
  const char* const order[] = {"RealTime = True", "AdjustPhase = False",
                               "FDV = 4",         "SF1 = 2.5",
                               "SP1 = 0",         "SA1 = 1",
                               "DC1 = 0",         "SF2 = 0",
                               "SP2 = 0",         "SA2 = 0",
                               "DC2 = 0.75",      "SF3 = 0",
                               "SP3 = -30",       "SA3 = 0",
                               "DC3 = 0",         "SignalType = stGaussNoise",
                               "MPoint = Point1", "Harmonic = True"};
  size_t at = 0;
  for (const char* entry : order) {
    // Each search starts at the previous match, so the entries must appear in this order.
    const size_t found = text.find(entry, at);
    ASSERT_NE(found, std::string::npos) << entry << "\n" << text;
    at = found;
  }
  EXPECT_EQ(text.find("ParameterError"), std::string::npos);

  std::unique_ptr<TComponent> form(StringToComponent(text, nullptr));
  auto* signal = dynamic_cast<TSignal*>(form->FindComponent("Signal1"));
  auto* point = dynamic_cast<TSpectrumPoint*>(form->FindComponent("Point1"));
  ASSERT_NE(signal, nullptr);
  ASSERT_NE(point, nullptr);
  // MPoint is stored by the point's name and resolves to the newly loaded point.
  EXPECT_EQ(signal->MPoint(), point);
  EXPECT_TRUE(signal->RealTime());
  EXPECT_EQ(signal->FDV(), 4.0f);
  EXPECT_EQ(signal->SF1(), 2.5f);
  EXPECT_EQ(signal->SP3(), -30.0f);
  EXPECT_EQ(signal->DC2(), 0.75f);
  EXPECT_EQ(signal->SignalType(), stGaussNoise);
  EXPECT_TRUE(signal->Harmonic());
  // Writing the loaded form again must give exactly the original text.
  EXPECT_EQ(ComponentToString(*form), text);

  // The loaded pair generates.
  signal->ProcessData();
  EXPECT_FALSE(signal->ParameterError());
  // The loaded settings give Gaussian noise with DC2 0.75, so the first sample is expected to be
  // nonzero.
  EXPECT_NE(point->TimeSignal()->Data()[0], 0.0f);
}

}  // namespace
}  // namespace vandrel
