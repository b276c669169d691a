// Kaiser FIR design: the listed values of the shape parameter and the length
// estimate, I0 against the library's double-precision Bessel function, and the
// taps of all four filter types against a direct double computation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "vandrel/Dsp.h"
#include "vandrel/platform/Exceptions.h"

namespace vandrel {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kSentinel = -12345.0f;

TEST(FIRBeta, KaiserFormulaOnBothSidesOfItsThresholds) {
  struct Case {
    float a, beta;
  };
  const Case cases[] = {{0, 0},          {20, 0},        {21, 0}, {30, 2.1166248f},
                        {50, 4.533514f}, {60, 5.65326f}, {-10, 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(FIRBeta(c.a), c.beta) << c.a;
  // 50 dB itself belongs to the middle row; just above it the upper row takes over.
  EXPECT_FLOAT_EQ(FIRBeta(std::nextafter(50.0f, 100.0f)), 0.1102f * 41.3f);
  EXPECT_EQ(FIRBeta(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(FIRSize, KaiserLengthIsRoundedAndMadeEven) {
  struct Case {
    float f1, f2, fn, ripple;
    int32_t n;
  };
  // (A - 8) / (2.285 pi (f2 - f1) / fn), worked by hand:
  const Case cases[] = {
      {1000, 1200, 5000, 0.001f, 182},  // 181.1 -> 181 -> 182
      {125, 135, 512, 0.001f, 372},     // 370.9 -> 371 -> 372
      {0, 100, 500, 0.01f, 22},         // 22.29 -> 22, already even
      {0, 100, 500, 0.001f, 36},        // 36.22 -> 36
      {200, 100, 500, 0.001f, -36},     // a reversed band mirrors the sign
      {100, 200, 1000, 0.5f, -2},       // 6 dB: -2.76 -> -3 -> -2
  };
  for (const Case& c : cases)
    EXPECT_EQ(FIRSize(c.f1, c.f2, c.fn, c.ripple), c.n) << c.f1 << " " << c.f2 << " " << c.ripple;
}

TEST(FIRSize, EstimatesWithoutAValueRaise) {
  EXPECT_THROW(FIRSize(100, 100, 500, 0.001f), EZeroDivide);  // no transition band
  EXPECT_THROW(FIRSize(100, 200, 0, 0.001f), EZeroDivide);
  EXPECT_THROW(FIRSize(100, 200, 500, 0.0f), EZeroDivide);
  EXPECT_THROW(FIRSize(100, 200, 500, -0.1f), EInvalidOp);
  EXPECT_THROW(FIRSize(100, 200, 500, std::numeric_limits<float>::quiet_NaN()), EInvalidOp);
  EXPECT_THROW(FIRSize(100, 100.00001f, 1e30f, 0.001f), EInvalidOp);  // beyond 32 bits
}

TEST(Bessel, PowerSeriesMatchesTheDoubleBesselFunction) {
  EXPECT_EQ(Bessel(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(Bessel(1.0f), 1.266066f);
  for (float x = 0.125f; x <= 40.0f; x += 0.375f) {
    const double ref = std::cyl_bessel_i(0.0, static_cast<double>(x));
    EXPECT_NEAR(Bessel(x), ref, 3e-6 * ref) << x;
    EXPECT_EQ(Bessel(-x), Bessel(x)) << x;
  }
  // Beyond the float range the sum overflows and the loop still ends.
  EXPECT_EQ(Bessel(100.0f), std::numeric_limits<float>::infinity());
  EXPECT_EQ(Bessel(std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(Bessel(std::numeric_limits<float>::quiet_NaN())));
}

// The tap of delay k (k = i - n div 2) of a Kaiser-windowed ideal filter,
// all in double with the library's I0.
double ReferenceTap(int n, int k, double wc1, double wc2, double ripple, int type) {
  const double a = -20.0 * std::log10(ripple);
  const double beta = a > 50    ? 0.1102 * (a - 8.7)
                      : a >= 21 ? 0.5842 * std::pow(a - 21, 0.4) + 0.07886 * (a - 21)
                                : 0.0;
  const double ideal[4][2] = {{wc1, 0}, {1 - wc1, 0}, {wc2 - wc1, 0}, {1 - wc2 + wc1, 0}};
  if (k == 0) return ideal[type][0];
  const double lp1 = std::sin(kPi * wc1 * k) / (kPi * k);
  const double lp2 = std::sin(kPi * wc2 * k) / (kPi * k);
  const double ideals[4] = {lp1, -lp1, lp2 - lp1, lp1 - lp2};
  const int m = n / 2;
  const double r = static_cast<double>(k) / m;
  const double w =
      std::cyl_bessel_i(0.0, beta * std::sqrt(1 - r * r)) / std::cyl_bessel_i(0.0, beta);
  return ideals[type] * w;
}

TEST(FIRImpuls, TapsOfEveryTypeMatchADoubleKaiserDesign) {
  // Edges in Hz on a 10 kHz rate: cut-offs at 1000 and 3000 Hz.
  const float f1 = 900, f2 = 1100, f3 = 2800, f4 = 3200, fn = 5000;
  for (int type = 0; type < 4; ++type) {
    for (int n : {1, 2, 7, 8, 31, 32, 182}) {
      for (float ripple :
           {0.001f, 0.05f, 0.2f}) {  // 60 dB, 26 dB (middle row), 14 dB (rectangular)
        std::vector<float> h(n + 1, kSentinel);
        FIRImpuls(n, f1, f2, f3, f4, fn, ripple, h.data(), type);
        for (int i = 0; i < n; ++i) {
          const double ref = ReferenceTap(n, i - n / 2, 0.2, 0.6, ripple, type);
          EXPECT_NEAR(h[i], ref, 2e-7 + 1e-6 * std::fabs(ref))
              << "type " << type << " n " << n << " ripple " << ripple << " tap " << i;
        }
        EXPECT_EQ(h[n], kSentinel) << "written past n";
      }
    }
  }
}

TEST(FIRImpuls, LowPassOfEightTapsIsSymmetricAboutItsCentre) {
  float h[8];
  FIRImpuls(8, 900, 1100, 0, 0, 5000, 0.001f, h, 0);
  EXPECT_EQ(h[4], 0.2f);
  EXPECT_EQ(h[3], h[5]);
  EXPECT_EQ(h[2], h[6]);
  EXPECT_EQ(h[1], h[7]);
  // h[0] has no partner: the window's edge value 1 / I0(beta) weighs it.
  EXPECT_NEAR(h[0], std::sin(-0.8 * kPi) / (-4 * kPi) / std::cyl_bessel_i(0.0, 0.1102 * 51.3),
              1e-7);
}

TEST(FIRImpuls, OneTapIsTheCentreValue) {
  const float expected[4] = {0.2f, 0.8f, 0.4f, 0.6f};
  for (int type = 0; type < 4; ++type) {
    float h[2] = {kSentinel, kSentinel};
    FIRImpuls(1, 900, 1100, 2800, 3200, 5000, 0.001f, h, type);
    EXPECT_FLOAT_EQ(h[0], expected[type]) << type;
    EXPECT_EQ(h[1], kSentinel);
  }
}

TEST(FIRImpuls, RefusedCallsWriteNothing) {
  std::vector<float> h(8, kSentinel);
  const auto untouched = [&] {
    for (float v : h)
      if (v != kSentinel) return false;
    return true;
  };
  FIRImpuls(0, 900, 1100, 0, 0, 5000, 0.001f, h.data(), 0);
  FIRImpuls(-3, 900, 1100, 0, 0, 5000, 0.001f, h.data(), 0);
  FIRImpuls(8, 900, 1100, 0, 0, 5000, 0.001f, h.data(), 4);
  FIRImpuls(8, 900, 1100, 0, 0, 5000, 0.001f, h.data(), -1);
  FIRImpuls(8, 900, 1100, 0, 0, 5000, 0.001f, nullptr, 0);
  EXPECT_TRUE(untouched());
  EXPECT_THROW(FIRImpuls(8, 900, 1100, 0, 0, 5000, 0.0f, h.data(), 0), EZeroDivide);
  EXPECT_THROW(FIRImpuls(8, 900, 1100, 0, 0, 5000, -1.0f, h.data(), 0), EInvalidOp);
  EXPECT_THROW(FIRImpuls(8, 900, 1100, 0, 0, 0, 0.001f, h.data(), 0), EZeroDivide);
  EXPECT_TRUE(untouched());
}

}  // namespace
}  // namespace vandrel
