// The package's own cosine, sine, arctangent, exponential and decimal
// logarithm against long double over 10^7 arguments each, spread over the ranges the routines use
// them on: within 1 ulp everywhere. (Every build's bits against the generic build's are compared in
// builds_tests.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "../Kernels.h"

namespace vandrel {
namespace {

const dsp_detail::DspKernels& K() {
  return dsp_detail::Kernels();
}

// |got - want| in units of the last place of the double nearest want.
double UlpError(double got, long double want) {
  const double w = static_cast<double>(want);
  if (w == 0.0) return got == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
  int e = 0;
  std::frexp(w, &e);
  const long double ulp = std::ldexp(1.0L, e - 53);
  return static_cast<double>(std::fabs(static_cast<long double>(got) - want) / ulp);
}

struct Worst {
  double err = 0.0;
  double arg = 0.0;
  void Take(double e, double x) {
    if (e > err) {
      err = e;
      arg = x;
    }
  }
};

// Feeds count arguments from next() through the kernels a chunk at a time.
constexpr size_t kChunk = 1 << 14;

void CheckSinCos(int64_t count, const std::function<double()>& next, Worst& ws, Worst& wc) {
  std::vector<double> x(kChunk), s(kChunk), c(kChunk);
  for (int64_t done = 0; done < count; done += kChunk) {
    const int64_t len = std::min<int64_t>(kChunk, count - done);
    for (int64_t i = 0; i < len; ++i) x[i] = next();
    K().sinesCosines(len, x.data(), s.data(), c.data());
    for (int64_t i = 0; i < len; ++i) {
      const long double xl = x[i];
      ws.Take(UlpError(s[i], std::sin(xl)), x[i]);
      wc.Take(UlpError(c[i], std::cos(xl)), x[i]);
    }
  }
}

TEST(ElementaryTest, SineAndCosineWithinOneUlp) {
  std::mt19937_64 gen(1);
  std::uniform_real_distribution<double> window(0.0, 4.0 * std::numbers::pi);
  std::uniform_real_distribution<double> twiddle(-std::numbers::pi, std::numbers::pi);
  std::uniform_real_distribution<double> dft(0.0, 0x1p22);
  std::uniform_int_distribution<int> quadrant(-2000, 2000);
  std::uniform_real_distribution<double> offset(-1e-6, 1e-6);
  Worst ws, wc;
  // Window phases 2 pi i / n (and their doubles), random and exactly as
  // WindowSignal forms them for a 2^20-sample block.
  CheckSinCos(
      3'000'000, [&] { return window(gen); }, ws, wc);
  int64_t i = 0;
  CheckSinCos(
      1'000'000,
      [&] {
        const double phi = 2.0 * std::numbers::pi * static_cast<double>(i++) / 0x1p20;
        return i % 2 ? phi : 2.0 * phi;
      },
      ws, wc);
  // FFTJ and FFTCooly angles; Dft's float angles up to 2 pi n.
  CheckSinCos(
      3'000'000, [&] { return twiddle(gen); }, ws, wc);
  CheckSinCos(
      2'000'000, [&] { return static_cast<double>(static_cast<float>(dft(gen))); }, ws, wc);
  // Near multiples of pi/2, where the reduction cancels most.
  CheckSinCos(
      1'000'000,
      [&] { return quadrant(gen) * (std::numbers::pi / 2) + offset(gen) * (i++ % 7 ? 1 : 1e-9); },
      ws, wc);
  EXPECT_LT(ws.err, 1.0) << "sine at " << ws.arg;
  EXPECT_LT(wc.err, 1.0) << "cosine at " << wc.arg;
  RecordProperty("sine_max_ulp", std::to_string(ws.err));
  RecordProperty("cosine_max_ulp", std::to_string(wc.err));
  // The cosine-only entry gives the same values, over runs of consecutive
  // phases (whole vectors in one quadrant) and scattered ones.
  std::vector<double> x(5000);
  for (size_t k = 0; k < x.size(); ++k)
    x[k] = k < 4096 ? 2.0 * std::numbers::pi * double(k) / 4096 : window(gen) * (k % 2 ? -1 : 1);
  std::vector<double> s(x.size()), c(x.size()), c2(x.size());
  K().sinesCosines(int64_t(x.size()), x.data(), s.data(), c.data());
  K().cosines(int64_t(x.size()), x.data(), c2.data());
  EXPECT_EQ(c, c2);
}

TEST(ElementaryTest, ArctangentWithinOneUlp) {
  std::mt19937_64 gen(2);
  std::uniform_real_distribution<float> part(-1.0f, 1.0f);
  std::uniform_real_distribution<double> near(-3.0, 3.0);
  std::uniform_real_distribution<double> logMag(-40.0, 40.0);
  std::vector<double> x(kChunk), y(kChunk);
  Worst wa;
  auto check = [&](int64_t count, const std::function<double()>& next) {
    for (int64_t done = 0; done < count; done += kChunk) {
      const int64_t len = std::min<int64_t>(kChunk, count - done);
      for (int64_t i = 0; i < len; ++i) x[i] = next();
      K().arctangents(len, x.data(), y.data());
      for (int64_t i = 0; i < len; ++i) wa.Take(UlpError(y[i], std::atan((long double)x[i])), x[i]);
    }
  };
  // Ratios of two floats, as AmpltSpectrum forms them.
  check(4'000'000, [&] {
    return static_cast<double>(part(gen)) /
           std::ldexp(part(gen), static_cast<int>(gen() % 41) - 20);
  });
  // Across the reduction's interval bounds 7/16, 11/16, 19/16, 39/16.
  check(3'000'000, [&] { return near(gen); });
  check(3'000'000, [&] { return (gen() & 1 ? 1.0 : -1.0) * std::exp2(logMag(gen)); });
  EXPECT_LT(wa.err, 1.0) << "arctangent at " << wa.arg;
  RecordProperty("arctangent_max_ulp", std::to_string(wa.err));
}

// Feeds count arguments from next() through kernel f and keeps the worst
// error against want.
void CheckUnary(int64_t count, const std::function<double()>& next,
                void (*f)(int64_t, const double*, double*), long double (*want)(long double),
                Worst& w) {
  std::vector<double> x(kChunk), y(kChunk);
  for (int64_t done = 0; done < count; done += kChunk) {
    const int64_t len = std::min<int64_t>(kChunk, count - done);
    for (int64_t i = 0; i < len; ++i) x[i] = next();
    f(len, x.data(), y.data());
    for (int64_t i = 0; i < len; ++i) w.Take(UlpError(y[i], want(x[i])), x[i]);
  }
}

long double ExpL(long double x) {
  return std::exp(x);
}
long double Log10L(long double x) {
  return std::log10(x);
}

// The exponent -ln(100) i / (n - 1) of the exponential window's sample i.
constexpr double kWindowRate = -0x1.26bb1bbb55515p+2;

TEST(ElementaryTest, ExponentialWithinOneUlp) {
  std::mt19937_64 gen(3);
  std::uniform_real_distribution<double> window(kWindowRate, 0.0);
  std::uniform_real_distribution<double> wide(-708.0, 709.0);
  std::uniform_real_distribution<double> small(-1e-3, 1e-3);
  Worst w;
  // Random window exponents, then exactly those of blocks of 2^20 + 1 and
  // 1000 samples; the whole range of normal results; near 0.
  CheckUnary(
      4'000'000, [&] { return window(gen); }, K().exponentials, ExpL, w);
  int64_t i = 0;
  CheckUnary(
      2'000'000,
      [&] {
        const int64_t k = i++;
        return k < 1'048'577 ? static_cast<double>(k) * kWindowRate / 0x1p20
                             : static_cast<double>(k % 1000) * kWindowRate / 999.0;
      },
      K().exponentials, ExpL, w);
  CheckUnary(
      3'000'000, [&] { return wide(gen); }, K().exponentials, ExpL, w);
  CheckUnary(
      1'000'000, [&] { return small(gen); }, K().exponentials, ExpL, w);
  EXPECT_LT(w.err, 1.0) << "exponential at " << w.arg;
  RecordProperty("exp_max_ulp", std::to_string(w.err));
}

TEST(ElementaryTest, DecimalLogarithmWithinOneUlp) {
  std::mt19937_64 gen(4);
  std::uniform_real_distribution<float> mant(0.5f, 1.0f);
  std::uniform_real_distribution<double> nearOne(-1e-3, 1e-3);
  std::uniform_int_distribution<int> exp2(-1074, 1023);
  Worst w;
  // Ratios of a float spectrum line to a float reference, as SpectrumToDB
  // forms them, over the whole float range.
  CheckUnary(
      5'000'000,
      [&] {
        const float v = std::ldexp(mant(gen), static_cast<int>(gen() % 276) - 149);
        const float r = std::ldexp(mant(gen), static_cast<int>(gen() % 40) - 20);
        return static_cast<double>(v) / r;
      },
      K().logarithms10, Log10L, w);
  // Near 1, where the result cancels; every binade, subnormals included.
  CheckUnary(
      2'000'000, [&] { return 1.0 + nearOne(gen); }, K().logarithms10, Log10L, w);
  CheckUnary(
      3'000'000,
      [&] {
        const double m = 1.0 + static_cast<double>(gen() >> 12) * 0x1p-52;
        return std::ldexp(m, exp2(gen));
      },
      K().logarithms10, Log10L, w);
  EXPECT_LT(w.err, 1.0) << "log10 at " << w.arg;
  RecordProperty("log10_max_ulp", std::to_string(w.err));
}

TEST(ElementaryTest, ExponentialAndLogarithmSpecialArguments) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> x = {0.0, -0.0, inf, -inf, nan, 710.0, -746.0, 1.0, 0x1p-1074, -1.0};
  std::vector<double> e(x.size()), l(x.size());
  K().exponentials(int64_t(x.size()), x.data(), e.data());
  K().logarithms10(int64_t(x.size()), x.data(), l.data());
  EXPECT_EQ(e[0], 1.0);
  EXPECT_EQ(e[1], 1.0);
  EXPECT_EQ(e[2], inf);
  EXPECT_EQ(e[3], 0.0);
  EXPECT_TRUE(std::isnan(e[4]));
  EXPECT_EQ(e[5], inf);
  EXPECT_EQ(e[6], 0.0);
  EXPECT_LT(UlpError(e[7], std::exp(1.0L)), 1.0);
  EXPECT_EQ(l[0], -inf);
  EXPECT_EQ(l[1], -inf);
  EXPECT_EQ(l[2], inf);
  EXPECT_TRUE(std::isnan(l[3]) && std::isnan(l[4]) && std::isnan(l[9]));
  EXPECT_EQ(l[7], 0.0);
  EXPECT_FALSE(std::signbit(l[7]));
  EXPECT_LT(UlpError(l[8], std::log10(0x1p-1074L)), 1.0);
  // Exact powers of ten and the subnormal results of the exponential.
  const std::vector<double> tens = {1e-300, 1e-5, 0.1, 10.0, 1e22};
  std::vector<double> lt(tens.size());
  K().logarithms10(int64_t(tens.size()), tens.data(), lt.data());
  EXPECT_EQ(lt[3], 1.0);
  EXPECT_EQ(lt[4], 22.0);
  const std::vector<double> deep = {-740.0, -744.5, -720.25};
  std::vector<double> ed(deep.size());
  K().exponentials(int64_t(deep.size()), deep.data(), ed.data());
  for (size_t k = 0; k < deep.size(); ++k)
    EXPECT_EQ(ed[k], static_cast<double>(std::exp(static_cast<long double>(deep[k])))) << deep[k];
}

TEST(ElementaryTest, SpecialArguments) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> x = {0.0, -0.0, inf, -inf, nan, 1e300, -1e-300};
  std::vector<double> s(x.size()), c(x.size()), a(x.size());
  K().sinesCosines(int64_t(x.size()), x.data(), s.data(), c.data());
  K().arctangents(int64_t(x.size()), x.data(), a.data());
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(c[1], 1.0);
  EXPECT_FALSE(std::signbit(s[0]));
  EXPECT_TRUE(std::signbit(s[1]));
  EXPECT_TRUE(std::isnan(s[2]) && std::isnan(c[2]) && std::isnan(s[3]) && std::isnan(c[4]));
  EXPECT_FALSE(std::signbit(a[0]));
  EXPECT_TRUE(std::signbit(a[1]) && a[1] == 0.0);
  EXPECT_EQ(a[2], std::numbers::pi / 2);
  EXPECT_EQ(a[3], -std::numbers::pi / 2);
  EXPECT_TRUE(std::isnan(a[4]));
  EXPECT_EQ(a[5], std::numbers::pi / 2);
  EXPECT_EQ(a[6], -1e-300);
}

}  // namespace
}  // namespace vandrel
